// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/print_register_dialog.h"

#include "ui/date_fields.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Offers the shown rows or a date range, with paper and orientation, and turns the state of the
// widgets into one PrintRegisterChoice. The constructor creates the widgets and connects them;
// update() then decides what is enabled whenever the dates option or a date changes. choose()
// reads the widgets when a destination button is clicked, so result() stays empty after Cancel or
// Escape. Paper and orientation travel as ints in the item data of the combo boxes and are cast
// back in choose(), so the order and wording of the items carry no meaning.
QDateEdit* makeDateField(QWidget* parent, const QString& objectName,
                         const std::optional<std::string>& date, DateStyle style) {
    auto* field = new QDateEdit(parent);
    field->setObjectName(objectName);
    field->setCalendarPopup(true);
    field->setDisplayFormat(dateEditPattern(style));
    // Without a date the field starts at today. Text that is not an ISO date gives an invalid
    // QDate, which setDate ignores, leaving the widget at its own default date.
    field->setDate(date ? QDate::fromString(QString::fromStdString(*date), Qt::ISODate)
                        : QDate::currentDate());
    return field;
}

// Gives text such as 2024-05-01 whatever style the field displays, the same form that
// makeDateField reads.
std::string isoText(const QDate& date) {
    return date.toString(Qt::ISODate).toStdString();
}

QComboBox* makeChoiceBox(QWidget* parent, const QString& objectName) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    return box;
}

} // namespace

PrintRegisterDialog::PrintRegisterDialog(QWidget* parent, const QString& accountName,
                                         int filterConditions, const ReportPeriod& dates,
                                         DateStyle dateStyle)
    : QDialog(parent) {
    setObjectName(QStringLiteral("printRegisterDialog"));
    setWindowTitle(QStringLiteral("Print Register"));

    auto* heading = new QLabel(QStringLiteral("Print Register - ") + accountName, this);
    // An account name that contains something like <b> is shown literally instead of being
    // rendered as rich text.
    heading->setTextFormat(Qt::PlainText);
    makeHeading(heading);
    shownRowsOption = new QRadioButton(
        filterConditions > 0 ? QStringLiteral("&Rows shown in the register (filtered)")
                             : QStringLiteral("&Rows shown in the register"),
        this);
    shownRowsOption->setObjectName(QStringLiteral("printShownRowsOption"));
    shownRowsOption->setChecked(true);
    datesOption = new QRadioButton(QStringLiteral("&Dates from"), this);
    datesOption->setObjectName(QStringLiteral("printDatesOption"));
    fromDate = makeDateField(this, QStringLiteral("printFromDate"), dates.from, dateStyle);
    toDate = makeDateField(this, QStringLiteral("printToDate"), dates.to, dateStyle);

    paperSizeBox = makeChoiceBox(this, QStringLiteral("printPaperSizeBox"));
    for (const auto& [name, size] :
         {std::pair{"A4", QPageSize::A4}, std::pair{"Letter", QPageSize::Letter},
          std::pair{"Legal", QPageSize::Legal}, std::pair{"A3", QPageSize::A3}}) {
        paperSizeBox->addItem(QString::fromLatin1(name), static_cast<int>(size));
    }
    const bool inches = QLocale().measurementSystem() != QLocale::MetricSystem;
    // Looks the size up by its stored value, so reordering the items keeps the preselection right.
    // Were the value not in the list, findData would give -1 and the box would show no selection.
    paperSizeBox->setCurrentIndex(
        paperSizeBox->findData(static_cast<int>(inches ? QPageSize::Letter : QPageSize::A4)));
    orientationBox = makeChoiceBox(this, QStringLiteral("printOrientationBox"));
    // A combo box selects the first item added to it, so adding Landscape first is what makes it
    // the default.
    orientationBox->addItem(QStringLiteral("Landscape"), static_cast<int>(QPageLayout::Landscape));
    orientationBox->addItem(QStringLiteral("Portrait"), static_cast<int>(QPageLayout::Portrait));
    auto* paperLabel = new QLabel(QStringLiteral("P&aper"), this);
    paperLabel->setBuddy(paperSizeBox);

    auto* options = new QGridLayout();
    options->addWidget(shownRowsOption, 0, 0, 1, 4);
    options->addWidget(datesOption, 1, 0);
    options->addWidget(fromDate, 1, 1);
    options->addWidget(new QLabel(QStringLiteral("to"), this), 1, 2);
    options->addWidget(toDate, 1, 3);
    options->addWidget(paperLabel, 2, 0);
    options->addWidget(paperSizeBox, 2, 1);
    options->addWidget(orientationBox, 2, 3);

    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    pdfButton = new QPushButton(QStringLiteral("Save as &PDF..."), this);
    pdfButton->setObjectName(QStringLiteral("printPdfButton"));
    // Push buttons in a dialog are auto-default in Qt; with that off, this one does not take over
    // Enter when it gets the focus.
    pdfButton->setAutoDefault(false);
    printButton = new QPushButton(QStringLiteral("Print..."), this);
    printButton->setObjectName(QStringLiteral("printToPrinterButton"));
    makeEmphasised(printButton);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addWidget(pdfButton);
    buttons->addWidget(printButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    layout->addWidget(heading);
    layout->addLayout(options);
    layout->addLayout(buttons);

    // The two radio buttons share a parent, so Qt makes them exclusive and datesOption toggles
    // when either is chosen; one connection covers both.
    connect(datesOption, &QRadioButton::toggled, this, &PrintRegisterDialog::update);
    connect(fromDate, &QDateEdit::dateChanged, this, &PrintRegisterDialog::update);
    connect(toDate, &QDateEdit::dateChanged, this, &PrintRegisterDialog::update);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this,
            [this] { choose(PrintDestination::printer); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { choose(PrintDestination::pdf); });
    // No signal has arrived since the connections were made, so this sets the first state: date
    // fields disabled, both destination buttons enabled.
    update();
}

// The dates count only with their option; a range that ends before it starts prints nothing.
void PrintRegisterDialog::update() {
    const bool byDates = datesOption->isChecked();
    fromDate->setEnabled(byDates);
    toDate->setEnabled(byDates);
    // Both ends belong to the range: 2024-05-01 to 2024-05-01 can be printed, 2024-05-02 to
    // 2024-05-01 cannot. With the other option chosen the dates are not compared.
    const bool printable = !byDates || fromDate->date() <= toDate->date();
    printButton->setEnabled(printable);
    pdfButton->setEnabled(printable);
}

// Assigns rows.dates only with the dates option, otherwise rows stays as constructed. The choice
// has to be stored before accept(), which emits the signals on which a waiting caller may read
// result().
void PrintRegisterDialog::choose(PrintDestination destination) {
    PrintChoice rows;
    if (datesOption->isChecked()) {
        rows.dates = ReportPeriod{isoText(fromDate->date()), isoText(toDate->date())};
    }
    choice = PrintRegisterChoice{
        .rows = rows,
        .destination = destination,
        .paperSize =
            QPageSize(static_cast<QPageSize::PageSizeId>(paperSizeBox->currentData().toInt())),
        .orientation =
            static_cast<QPageLayout::Orientation>(orientationBox->currentData().toInt())};
    accept();
}
