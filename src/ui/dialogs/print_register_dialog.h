// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/report_totals.h"
#include "rules/register_print.h"

#include <QDialog>
#include <QPageLayout>
#include <optional>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

enum class PrintDestination { printer, pdf };

struct PrintRegisterChoice {
    PrintChoice rows;
    PrintDestination destination = PrintDestination::printer;
    // The paper and which way round, for the PDF as for the printer (whose dialog starts there).
    QPageSize paperSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
};

// Asks what to print of an account's register, the rows the register shows or a range of
// dates, on which paper, and where to: "Print..." (a printer, chosen next) or "Save as PDF...".
// The paper starts as the locale's (Letter where it measures in inches, A4 elsewhere), across,
// as the eleven columns need. It only asks.
class PrintRegisterDialog : public QDialog {
    Q_OBJECT
public:
    // `filterConditions` of the register's filter, 0 without one; `dates` to begin with, shown in
    // the user's style.
    PrintRegisterDialog(QWidget* parent, const QString& accountName, int filterConditions,
                        const ReportPeriod& dates, DateStyle dateStyle);

    // Set once Print or Save as PDF was pressed.
    const std::optional<PrintRegisterChoice>& result() const { return choice; }

private:
    void update();
    void choose(PrintDestination destination);

    QRadioButton* shownRowsOption;
    QRadioButton* datesOption;
    QDateEdit* fromDate;
    QDateEdit* toDate;
    QComboBox* paperSizeBox;
    QComboBox* orientationBox;
    QPushButton* printButton;
    QPushButton* pdfButton;
    std::optional<PrintRegisterChoice> choice;
};
