// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/import_reading_form.h"

#include "import/text_encoding.h"
#include "ui/date_order_question.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

namespace {

// Asks how the bytes of an import file should be read, and for CSV shows its first lines while
// asking. The constructor builds the fields that the format needs, and choices() turns them back
// into settings. For CSV, readFirstRecords() decodes and splits the start of the file into
// `firstRecords`, refreshColumnNames() names the column lists after the start row, and
// showStartRow() marks that row. `startLine` is a line number of the file, not a row of the table.
// Code that refills widgets blocks their signals, so changed() follows the user's edits. This
// value marks a column choice left at "(none)".
constexpr int noColumn = -1;
// Enough for lines of account details above a table and its first rows.
constexpr std::size_t recordsShown = 40;

// The items are left to the caller, who adds them before connecting the list, so that filling it
// announces nothing.
QComboBox* addCombo(QWidget* parent, QFormLayout* form, const QString& label,
                    const QString& objectName) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    form->addRow(label, combo);
    return combo;
}

// A value that the list does not hold gives -1 from findData(), and the first item is then
// selected.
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
                                     const ImportChoices& offered, bool dateOrderAmbiguous)
    : QWidget(parent)
    , bytes(std::move(fileBytes))
    , format(offered.format.value_or(ImportFormat::csv)) {
    setObjectName(QStringLiteral("importReadingForm"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    form = new QFormLayout();
    form->setContentsMargins(0, 0, 0, 0);
    // OFX has nothing to ask, so the lists below are not created. choices() has to return for this
    // format before it reads them.
    if (format == ImportFormat::ofx) {
        layout->addLayout(form);
        return;
    }
    // While this question exists and is unanswered, isComplete() is false.
    if (dateOrderAmbiguous) {
        question = new DateOrderQuestion(this);
        layout->addWidget(question);
    }
    layout->addLayout(form);

    encoding = addCombo(this, form, QStringLiteral("Encoding"), QStringLiteral("encodingCombo"));
    // Enum values are kept as int in the item data, which selectData() and choices() use, so the
    // order of the items and their texts can change freely.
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
        // Without offered settings the form starts from the defaults of the settings type.
        const QifSettings settings = offered.qif.value_or(QifSettings{});
        selectData(dateOrder, static_cast<int>(settings.dateOrder));
        selectData(decimalMark, static_cast<int>(settings.decimalMark));
    } else {
        const CsvSettings settings = offered.csv.value_or(CsvSettings{});
        selectData(dateOrder, static_cast<int>(settings.dateOrder));
        selectData(decimalMark, static_cast<int>(settings.decimalMark));
        addCsvFields(settings);
    }

    // Connected after the first selections, so that setting them up does not emit changed().
    for (auto* combo : {encoding, dateOrder, decimalMark}) {
        connect(combo, &QComboBox::currentIndexChanged, this, &ImportReadingForm::changed);
    }
    if (question) {
        // changed() is emitted here as well because the list stays silent when the answer is the
        // order it already shows, yet the answer can make the form complete.
        connect(question, &DateOrderQuestion::answered, this, [this](DateOrder order) {
            selectData(dateOrder, static_cast<int>(order));
            emit changed();
        });
        // The other direction: an order picked in the list is shown in the question. Setting a
        // list to its current index emits nothing, so the two cannot keep triggering each other.
        connect(dateOrder, &QComboBox::currentIndexChanged, this, [this] {
            question->showOrder(static_cast<DateOrder>(dateOrder->currentData().toInt()));
        });
    }
}

// The delimiter list, the table and the header box must exist before addColumnChoices() is called,
// since that reads the first records, and reading them uses all three. The signals are connected
// last.
void ImportReadingForm::addCsvFields(const CsvSettings& settings) {
    auto* layout = qobject_cast<QVBoxLayout*>(this->layout());
    delimiter = addCombo(this, form, QStringLiteral("Delimiter"), QStringLiteral("delimiterCombo"));
    // The character is stored as an int and cast back to char where it is read.
    delimiter->addItem(QStringLiteral("Comma"), int{','});
    delimiter->addItem(QStringLiteral("Semicolon"), int{';'});
    delimiter->addItem(QStringLiteral("Tab"), int{'\t'});
    selectData(delimiter, int{settings.delimiter});
    startLine = settings.startLine;

    auto* linesNote = new QLabel(
        QStringLiteral("The first lines of the file. Click the row where the table starts (its "
                       "header, or its first row when it has none); lines above it are skipped."),
        this);
    linesNote->setWordWrap(true);
    layout->addWidget(linesNote);
    lines = new QTableWidget(this);
    lines->setObjectName(QStringLiteral("csvLinesTable"));
    lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    lines->setSelectionMode(QAbstractItemView::SingleSelection);
    lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lines->verticalHeader()->setDefaultSectionSize(22);
    lines->horizontalHeader()->setDefaultSectionSize(130);
    // Eight rows at the height of 22 set above, plus 30, which makes 206.
    lines->setMinimumHeight(8 * 22 + 30);
    // The stretch lets the table take the spare height.
    layout->addWidget(lines, 1);
    header = new QCheckBox(QStringLiteral("The start row names the columns"), this);
    header->setObjectName(QStringLiteral("headerBox"));
    header->setChecked(settings.hasHeader);
    layout->addWidget(header);

    addColumnChoices(settings.columns);

    // Both change how the bytes are split into text and fields, so the records are read again
    // before changed() goes out.
    for (auto* combo : {delimiter, encoding}) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            readFirstRecords();
            emit changed();
        });
    }
    // The header box changes only how the records are labelled, so they are not read again.
    connect(header, &QCheckBox::toggled, this, [this] {
        refreshColumnNames();
        emit changed();
    });
    // Clicking a row selects it, and the selected row becomes the start row. An empty selection is
    // ignored. Selections made by showStartRow() do not arrive here, as it blocks the table's
    // signals.
    connect(lines, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto chosen = lines->selectionModel()->selectedRows();
        if (!chosen.isEmpty()) {
            chooseStartRow(chosen.front().row());
        }
    });
}

// Builds one list for each field of the mapping. The pointer to member kept with a list lets the
// other methods read or write its field in a loop, without naming the fields.
void ImportReadingForm::addColumnChoices(const CsvColumnMapping& mapping) {
    const std::vector<
        std::tuple<QString, const char*, std::optional<std::size_t> CsvColumnMapping::*>>
        values = {
            {QStringLiteral("Date"), "dateColumnCombo", &CsvColumnMapping::date},
            {QStringLiteral("Payee"), "payeeColumnCombo", &CsvColumnMapping::payee},
            {QStringLiteral("Amount"), "amountColumnCombo", &CsvColumnMapping::amount},
            {QStringLiteral("Direction"), "directionColumnCombo", &CsvColumnMapping::direction},
            {QStringLiteral("Payment"), "paymentColumnCombo", &CsvColumnMapping::payment},
            {QStringLiteral("Deposit"), "depositColumnCombo", &CsvColumnMapping::deposit},
            {QStringLiteral("Memo"), "memoColumnCombo", &CsvColumnMapping::memo},
            {QStringLiteral("Check number"), "checkNumberColumnCombo",
             &CsvColumnMapping::checkNumber},
            {QStringLiteral("Category"), "categoryColumnCombo", &CsvColumnMapping::category},
        };
    // Two choices a row, so the lines of the file stay in sight on a small screen.
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [label, objectName, value] = values[i];
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(objectName));
        // The entry with i = 3, "Direction", goes to row 1, with its label in grid column 2 and
        // its list in column 3.
        const int row = static_cast<int>(i / 2);
        const int column = static_cast<int>(i % 2) * 2;
        grid->addWidget(new QLabel(label, this), row, column);
        grid->addWidget(combo, row, column + 1);
        columns.push_back({label, value, combo});
    }
    // Columns 1 and 3 hold the lists, which share the spare width; the labels keep their own.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto* direction = new QLabel(
        QStringLiteral("A direction column (C/D, Debit/Credit, Af/Bij) gives the sign of an amount "
                       "written without one; separate payment and deposit columns take the "
                       "amount's place."),
        this);
    direction->setWordWrap(true);
    qobject_cast<QVBoxLayout*>(layout())->addLayout(grid);
    qobject_cast<QVBoxLayout*>(layout())->addWidget(direction);

    // This order matters: reading the records fills the lists with the file's columns, and only
    // then can the mapping be selected in them. Connecting comes last, so neither step emits
    // changed().
    readFirstRecords();
    selectColumns(mapping);
    for (const auto& choice : columns) {
        connect(choice.combo, &QComboBox::currentIndexChanged, this, [this] {
            // A different choice also changes the titles above the table's columns.
            refreshColumnNames();
            emit changed();
        });
    }
}

// Parses the start of the file again and rebuilds the table from it. Pointers from startRecord()
// are void afterwards, because `firstRecords` is replaced.
void ImportReadingForm::readFirstRecords() {
    firstRecords = parseCsvRecords(
        decodedFirstLines(), static_cast<char>(delimiter->currentData().toInt()), recordsShown);
    // Clearing the table drops its selection, which would otherwise be reported while the rows are
    // half built.
    const QSignalBlocker quiet(lines);
    lines->clear();
    lines->setRowCount(static_cast<int>(firstRecords.size()));
    std::size_t width = 0;
    for (const auto& record : firstRecords) {
        // Records may differ in length. The table is as wide as the longest, and shorter ones
        // leave cells without an item.
        width = std::max(width, record.fields.size());
    }
    lines->setColumnCount(static_cast<int>(width));
    QStringList lineNumbers;
    for (std::size_t row = 0; row < firstRecords.size(); ++row) {
        const auto& record = firstRecords[row];
        // Rows are labelled with the record's line in the file, the same number that `startLine`
        // is compared with, and not with the row's position.
        lineNumbers.push_back(QString::number(record.line));
        for (std::size_t column = 0; column < record.fields.size(); ++column) {
            // The table owns its items and deletes them when it is cleared.
            lines->setItem(static_cast<int>(row), static_cast<int>(column),
                           new QTableWidgetItem(QString::fromStdString(record.fields[column])));
        }
    }
    lines->setVerticalHeaderLabels(lineNumbers);
    refreshColumnNames();
}

const CsvRecord* ImportReadingForm::startRecord() const {
    const auto found = std::find_if(firstRecords.begin(), firstRecords.end(),
                                    [this](const CsvRecord& r) { return r.line >= startLine; });
    return found == firstRecords.end() ? nullptr : &*found;
}

// The lists must already hold the columns: an index without an item ends up as "(none)".
void ImportReadingForm::selectColumns(const CsvColumnMapping& mapping) {
    for (const auto& choice : columns) {
        const QSignalBlocker quiet(choice.combo);
        const auto column = mapping.*choice.value;
        selectData(choice.combo, column ? static_cast<int>(*column) : noColumn);
    }
    refreshColumnNames();
}

// Refills the column lists from the start record, keeps the user's choices by column index, then
// retitles the table and marks its start row.
void ImportReadingForm::refreshColumnNames() {
    const CsvRecord* start = startRecord();
    const std::vector<std::string> names = start ? start->fields : std::vector<std::string>{};
    // Read before the lists are cleared, as clearing them loses the choices.
    const CsvColumnMapping kept = chosenColumns();
    const bool hasHeader = header->isChecked();
    for (const auto& choice : columns) {
        // Refilling changes the current index. Unblocked, that would call this method again from
        // within itself and emit changed().
        const QSignalBlocker quiet(choice.combo);
        choice.combo->clear();
        choice.combo->addItem(QStringLiteral("(none)"), noColumn);
        for (std::size_t i = 0; i < names.size(); ++i) {
            choice.combo->addItem(columnName(names, i, hasHeader), static_cast<int>(i));
        }
        const auto column = kept.*choice.value;
        // With a start record of three fields, a kept column index of 5 has no item, and the list
        // goes back to "(none)".
        selectData(choice.combo, column ? static_cast<int>(*column) : noColumn);
    }
    // Each column of the lines is titled with the values read from it.
    for (int column = 0; column < lines->columnCount(); ++column) {
        QStringList roles;
        for (const auto& choice : columns) {
            // An unset choice is an empty optional, which equals no column number. A column chosen
            // for two values gets both names in its title.
            if (kept.*choice.value == static_cast<std::size_t>(column)) {
                roles.push_back(choice.label);
            }
        }
        lines->setHorizontalHeaderItem(
            column,
            new QTableWidgetItem(roles.isEmpty() ? QStringLiteral("Column %1").arg(column + 1)
                                                 : roles.join(QStringLiteral(", "))));
    }
    showStartRow();
}

void ImportReadingForm::showStartRow() {
    const CsvRecord* start = startRecord();
    // `start` points into `firstRecords`, so the distance from its beginning is the table row.
    // With -1 no row counts as skipped and none is bold.
    const int startRow = start ? static_cast<int>(start - firstRecords.data()) : -1;
    const QColor skipped(0x9E, 0x9E, 0x9E);
    for (int row = 0; row < lines->rowCount(); ++row) {
        for (int column = 0; column < lines->columnCount(); ++column) {
            // Cells past the end of a short record have no item.
            if (auto* item = lines->item(row, column)) {
                // An empty brush puts back the default colour for rows that were skipped before.
                item->setForeground(row < startRow ? QBrush(skipped) : QBrush());
                QFont font = item->font();
                font.setBold(row == startRow && header->isChecked());
                item->setFont(font);
            }
        }
    }
    const QSignalBlocker quiet(lines);
    if (startRow >= 0) {
        lines->selectRow(startRow);
        lines->scrollToItem(lines->item(startRow, 0), QAbstractItemView::PositionAtCenter);
    } else {
        lines->clearSelection();
    }
}

// A row outside the records, or the one that already is the start, changes nothing and emits
// nothing.
void ImportReadingForm::chooseStartRow(int row) {
    if (row < 0 || row >= static_cast<int>(firstRecords.size()) ||
        firstRecords[static_cast<std::size_t>(row)].line == startLine) {
        return;
    }
    // Set before the names are refreshed, because startRecord() searches by it.
    startLine = firstRecords[static_cast<std::size_t>(row)].line;
    // A header row names its columns: what it names is taken, unless it names neither a date
    // nor an amount (it is then no header the program knows, and the choices so far stay).
    const auto named = guessCsvColumnMapping(firstRecords[static_cast<std::size_t>(row)].fields);
    if (header->isChecked() && named.date && (named.amount || named.payment || named.deposit)) {
        selectColumns(named);
    } else {
        refreshColumnNames();
    }
    emit changed();
}

CsvColumnMapping ImportReadingForm::chosenColumns() const {
    CsvColumnMapping mapping;
    for (const auto& choice : columns) {
        const QVariant data = choice.combo->currentData();
        // An empty list has no current data. toInt() would turn that into 0, the first column, so
        // it is treated as no choice.
        const int column = data.isValid() ? data.toInt() : noColumn;
        if (column != noColumn) {
            mapping.*choice.value = static_cast<std::size_t>(column);
        }
    }
    return mapping;
}

// Takes at most about the first 64 KiB, since only the first records are shown. The view refers to
// `bytes` and copies nothing before the decoding.
std::string ImportReadingForm::decodedFirstLines() const {
    // Whole lines only, so that no character is cut in two.
    constexpr std::size_t enoughForAHeader = 64 * 1024;
    std::string_view head(bytes);
    if (head.size() > enoughForAHeader) {
        // In the three encodings offered, a line feed byte is not part of a longer character, so
        // it can be searched for before decoding.
        const auto lastLineEnd = head.rfind('\n', enoughForAHeader);
        // The line feed itself is kept: one found at position 65500 leaves 65501 bytes. When there
        // is none, the cut falls at the limit.
        head = head.substr(0, lastLineEnd == std::string_view::npos ? enoughForAHeader
                                                                    : lastLineEnd + 1);
    }
    const auto chosen =
        encoding ? static_cast<TextEncoding>(encoding->currentData().toInt()) : TextEncoding::utf8;
    return decodeToUtf8(head, chosen);
}

bool ImportReadingForm::isComplete() const {
    // Without a question there is nothing left to answer, which includes OFX files.
    return !question || question->answer().has_value();
}

// Fills only the settings of the form's own format; those of the other formats stay empty.
ImportChoices ImportReadingForm::choices() const {
    ImportChoices chosen{.format = format, .encoding = {}, .csv = {}, .qif = {}};
    // Has to come before the lists are read, as they do not exist for this format.
    if (format == ImportFormat::ofx) {
        return chosen;
    }
    chosen.encoding = static_cast<TextEncoding>(encoding->currentData().toInt());
    const auto order = static_cast<DateOrder>(dateOrder->currentData().toInt());
    const auto mark = static_cast<DecimalMark>(decimalMark->currentData().toInt());
    if (format == ImportFormat::qif) {
        chosen.qif = QifSettings{.dateOrder = order, .decimalMark = mark};
    } else {
        // The start line comes from the member, because the table shows it only as a selected row.
        chosen.csv = CsvSettings{.delimiter = static_cast<char>(delimiter->currentData().toInt()),
                                 .decimalMark = mark,
                                 .dateOrder = order,
                                 .hasHeader = header->isChecked(),
                                 .columns = chosenColumns(),
                                 .startLine = startLine};
    }
    return chosen;
}
