// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/report_totals.h"
#include "rules/register_print.h"

#include <QDialog>
#include <optional>

class QDateEdit;
class QPushButton;
class QRadioButton;

enum class PrintDestination { printer, pdf };

struct PrintRegisterChoice {
    PrintChoice rows;
    PrintDestination destination = PrintDestination::printer;
};

// Asks what to print of an account's register, the rows the register shows or a range of
// dates, and where to: "Print..." (a printer, chosen next) or "Save as PDF...". It only asks.
class PrintRegisterDialog : public QDialog {
    Q_OBJECT
public:
    // `filterConditions` of the register's filter, 0 without one; `dates` to begin with.
    PrintRegisterDialog(QWidget* parent, const QString& accountName, int filterConditions,
                        const ReportPeriod& dates);

    // Set once Print or Save as PDF was pressed.
    const std::optional<PrintRegisterChoice>& result() const { return choice; }

private:
    void update();
    void choose(PrintDestination destination);

    QRadioButton* shownRowsOption;
    QRadioButton* datesOption;
    QDateEdit* fromDate;
    QDateEdit* toDate;
    QPushButton* printButton;
    QPushButton* pdfButton;
    std::optional<PrintRegisterChoice> choice;
};
