// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/import_reading_form.h"

#include "import/csv_records.h"
#include "import/text_encoding.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QSignalBlocker>
#include <tuple>

namespace {

constexpr int noColumn = -1;

QComboBox* addCombo(QWidget* parent, QFormLayout* form, const QString& label,
                    const QString& objectName) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    form->addRow(label, combo);
    return combo;
}

void selectData(QComboBox* combo, const QVariant& value) {
    combo->setCurrentIndex(std::max(combo->findData(value), 0));
}

QString columnName(const std::vector<std::string>& firstRecord, std::size_t index, bool hasHeader) {
    const QString value =
        index < firstRecord.size() ? QString::fromStdString(firstRecord[index]) : QString();
    if (hasHeader && !value.isEmpty()) {
        return value;
    }
    const QString number = QStringLiteral("Column %1").arg(index + 1);
    return value.isEmpty() ? number : number + QStringLiteral(" (") + value + QLatin1Char(')');
}

} // namespace

ImportReadingForm::ImportReadingForm(QWidget* parent, std::string fileBytes,
                                     const ImportChoices& offered)
    : QWidget(parent)
    , bytes(std::move(fileBytes))
    , format(offered.format.value_or(ImportFormat::csv)) {
    setObjectName(QStringLiteral("importReadingForm"));
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    if (format == ImportFormat::ofx) {
        return;
    }

    encoding = addCombo(this, form, QStringLiteral("Encoding"), QStringLiteral("encodingCombo"));
    for (const auto choice :
         {TextEncoding::utf8, TextEncoding::windows1252, TextEncoding::latin1}) {
        encoding->addItem(toQString(textEncodingName(choice)), static_cast<int>(choice));
    }
    selectData(encoding, static_cast<int>(offered.encoding.value_or(TextEncoding::utf8)));

    dateOrder =
        addCombo(this, form, QStringLiteral("Date format"), QStringLiteral("dateOrderCombo"));
    dateOrder->addItem(QStringLiteral("YYYY-MM-DD"), static_cast<int>(DateOrder::yearMonthDay));
    dateOrder->addItem(QStringLiteral("MM/DD/YYYY"), static_cast<int>(DateOrder::monthDayYear));
    dateOrder->addItem(QStringLiteral("DD/MM/YYYY"), static_cast<int>(DateOrder::dayMonthYear));
    decimalMark =
        addCombo(this, form, QStringLiteral("Decimal mark"), QStringLiteral("decimalMarkCombo"));
    decimalMark->addItem(QStringLiteral("Dot (1,234.56)"), static_cast<int>(DecimalMark::dot));
    decimalMark->addItem(QStringLiteral("Comma (1.234,56)"), static_cast<int>(DecimalMark::comma));

    if (format == ImportFormat::qif) {
        const QifSettings settings = offered.qif.value_or(QifSettings{});
        selectData(dateOrder, static_cast<int>(settings.dateOrder));
        selectData(decimalMark, static_cast<int>(settings.decimalMark));
    } else {
        const CsvSettings settings = offered.csv.value_or(CsvSettings{});
        selectData(dateOrder, static_cast<int>(settings.dateOrder));
        selectData(decimalMark, static_cast<int>(settings.decimalMark));
        addCsvFields(form, settings);
    }
}

void ImportReadingForm::addCsvFields(QFormLayout* form, const CsvSettings& settings) {
    delimiter = addCombo(this, form, QStringLiteral("Delimiter"), QStringLiteral("delimiterCombo"));
    delimiter->addItem(QStringLiteral("Comma"), int{','});
    delimiter->addItem(QStringLiteral("Semicolon"), int{';'});
    delimiter->addItem(QStringLiteral("Tab"), int{'\t'});
    selectData(delimiter, int{settings.delimiter});
    header = new QCheckBox(QStringLiteral("The first line names the columns"), this);
    header->setObjectName(QStringLiteral("headerBox"));
    header->setChecked(settings.hasHeader);
    form->addRow(QString(), header);

    const std::vector<
        std::tuple<QString, const char*, std::optional<std::size_t> CsvColumnMapping::*>>
        values = {
            {QStringLiteral("Date"), "dateColumnCombo", &CsvColumnMapping::date},
            {QStringLiteral("Payee"), "payeeColumnCombo", &CsvColumnMapping::payee},
            {QStringLiteral("Amount"), "amountColumnCombo", &CsvColumnMapping::amount},
            {QStringLiteral("Payment"), "paymentColumnCombo", &CsvColumnMapping::payment},
            {QStringLiteral("Deposit"), "depositColumnCombo", &CsvColumnMapping::deposit},
            {QStringLiteral("Memo"), "memoColumnCombo", &CsvColumnMapping::memo},
            {QStringLiteral("Check number"), "checkNumberColumnCombo",
             &CsvColumnMapping::checkNumber},
            {QStringLiteral("Category"), "categoryColumnCombo", &CsvColumnMapping::category},
        };
    for (const auto& [label, objectName, value] : values) {
        columns.push_back({value, addCombo(this, form, label, QString::fromLatin1(objectName))});
    }
    refreshColumnNames();
    for (const auto& [value, combo] : columns) {
        const auto column = settings.columns.*value;
        selectData(combo, column ? static_cast<int>(*column) : noColumn);
    }

    for (auto* combo : {delimiter, encoding}) {
        connect(combo, &QComboBox::currentIndexChanged, this,
                &ImportReadingForm::refreshColumnNames);
    }
    connect(header, &QCheckBox::toggled, this, &ImportReadingForm::refreshColumnNames);
}

void ImportReadingForm::refreshColumnNames() {
    const auto records = parseCsvRecords(decodedFirstLines(),
                                         static_cast<char>(delimiter->currentData().toInt()), 1);
    const std::vector<std::string> firstRecord =
        records.empty() ? std::vector<std::string>{} : records.front().fields;
    const CsvColumnMapping kept = chosenColumns();
    for (const auto& [value, combo] : columns) {
        const QSignalBlocker quiet(combo);
        combo->clear();
        combo->addItem(QStringLiteral("(none)"), noColumn);
        for (std::size_t i = 0; i < firstRecord.size(); ++i) {
            combo->addItem(columnName(firstRecord, i, header->isChecked()), static_cast<int>(i));
        }
        const auto column = kept.*value;
        selectData(combo, column ? static_cast<int>(*column) : noColumn);
    }
}

CsvColumnMapping ImportReadingForm::chosenColumns() const {
    CsvColumnMapping mapping;
    for (const auto& [value, combo] : columns) {
        const int column = combo->currentData().isValid() ? combo->currentData().toInt() : noColumn;
        if (column != noColumn) {
            mapping.*value = static_cast<std::size_t>(column);
        }
    }
    return mapping;
}

std::string ImportReadingForm::decodedFirstLines() const {
    // Whole lines only, so that no character is cut in two.
    constexpr std::size_t enoughForAHeader = 64 * 1024;
    std::string_view head(bytes);
    if (head.size() > enoughForAHeader) {
        const auto lastLineEnd = head.rfind('\n', enoughForAHeader);
        head = head.substr(0, lastLineEnd == std::string_view::npos ? enoughForAHeader
                                                                    : lastLineEnd + 1);
    }
    const auto chosen =
        encoding ? static_cast<TextEncoding>(encoding->currentData().toInt()) : TextEncoding::utf8;
    return decodeToUtf8(head, chosen);
}

ImportChoices ImportReadingForm::choices() const {
    ImportChoices chosen{.format = format, .encoding = {}, .csv = {}, .qif = {}};
    if (format == ImportFormat::ofx) {
        return chosen;
    }
    chosen.encoding = static_cast<TextEncoding>(encoding->currentData().toInt());
    const auto order = static_cast<DateOrder>(dateOrder->currentData().toInt());
    const auto mark = static_cast<DecimalMark>(decimalMark->currentData().toInt());
    if (format == ImportFormat::qif) {
        chosen.qif = QifSettings{.dateOrder = order, .decimalMark = mark};
    } else {
        chosen.csv = CsvSettings{.delimiter = static_cast<char>(delimiter->currentData().toInt()),
                                 .decimalMark = mark,
                                 .dateOrder = order,
                                 .hasHeader = header->isChecked(),
                                 .columns = chosenColumns()};
    }
    return chosen;
}
