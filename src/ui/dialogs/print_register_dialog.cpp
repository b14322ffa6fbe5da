// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/print_register_dialog.h"

#include "ui/theme.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QDateEdit* makeDateField(QWidget* parent, const QString& objectName,
                         const std::optional<std::string>& date) {
    auto* field = new QDateEdit(parent);
    field->setObjectName(objectName);
    field->setCalendarPopup(true);
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    field->setDate(date ? QDate::fromString(QString::fromStdString(*date), Qt::ISODate)
                        : QDate::currentDate());
    return field;
}

std::string isoText(const QDate& date) {
    return date.toString(Qt::ISODate).toStdString();
}

} // namespace

PrintRegisterDialog::PrintRegisterDialog(QWidget* parent, const QString& accountName,
                                         int filterConditions, const ReportPeriod& dates)
    : QDialog(parent) {
    setObjectName(QStringLiteral("printRegisterDialog"));
    setWindowTitle(QStringLiteral("Print Register"));

    auto* heading = new QLabel(QStringLiteral("Print Register - ") + accountName, this);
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
    fromDate = makeDateField(this, QStringLiteral("printFromDate"), dates.from);
    toDate = makeDateField(this, QStringLiteral("printToDate"), dates.to);

    auto* options = new QGridLayout();
    options->addWidget(shownRowsOption, 0, 0, 1, 4);
    options->addWidget(datesOption, 1, 0);
    options->addWidget(fromDate, 1, 1);
    options->addWidget(new QLabel(QStringLiteral("to"), this), 1, 2);
    options->addWidget(toDate, 1, 3);

    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    pdfButton = new QPushButton(QStringLiteral("Save as &PDF..."), this);
    pdfButton->setObjectName(QStringLiteral("printPdfButton"));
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

    connect(datesOption, &QRadioButton::toggled, this, &PrintRegisterDialog::update);
    connect(fromDate, &QDateEdit::dateChanged, this, &PrintRegisterDialog::update);
    connect(toDate, &QDateEdit::dateChanged, this, &PrintRegisterDialog::update);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(printButton, &QPushButton::clicked, this,
            [this] { choose(PrintDestination::printer); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { choose(PrintDestination::pdf); });
    update();
}

// The dates count only with their option; a range that ends before it starts prints nothing.
void PrintRegisterDialog::update() {
    const bool byDates = datesOption->isChecked();
    fromDate->setEnabled(byDates);
    toDate->setEnabled(byDates);
    const bool printable = !byDates || fromDate->date() <= toDate->date();
    printButton->setEnabled(printable);
    pdfButton->setEnabled(printable);
}

void PrintRegisterDialog::choose(PrintDestination destination) {
    PrintChoice rows;
    if (datesOption->isChecked()) {
        rows.dates = ReportPeriod{isoText(fromDate->date()), isoText(toDate->date())};
    }
    choice = PrintRegisterChoice{rows, destination};
    accept();
}
