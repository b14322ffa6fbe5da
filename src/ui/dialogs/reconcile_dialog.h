// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/reconcile_records.h"
#include "rules/reconcile.h"
#include "rules/reconcile_form.h"

#include <QDialog>
#include <cstdint>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;
class ReconcileRowsModel;

enum class ReconcileAction {
    finish, // the statement is explained: write the marks (and the confirmed adjustment)
    later,  // keep the typed texts and the ticks for the next time
};

struct ReconcileDialogResult {
    ReconcileAction action = ReconcileAction::later;
    // The texts as typed and every tick: what "Later" keeps.
    ReconcileDraft draft;
    // With finish only: the statement as read, the ticked rows it lists, and the amount of the
    // adjustment row the user confirmed.
    std::string statementDate;
    std::int64_t endingBalance = 0;
    std::vector<std::string> tickedIds;
    std::optional<std::int64_t> adjustment;
};

// The reconcile view of one account: the statement's date and ending balance, the uncleared rows
// up to that date with tick boxes, and the live figures. "Finish" needs a difference of zero;
// "Adjust and Finish..." closes any other difference with an adjustment row after a confirmation;
// "Later" keeps the ticks. The arithmetic and the texts live in rules/reconcile*.h.
class ReconcileDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString accountName;
        ReconcileSession session;
        std::string today; // the statement date offered when no draft holds one
        DisplayFormats formats;
    };

    ReconcileDialog(QWidget* parent, Setup setup);

    // How the dialog was closed; none when it was cancelled or dismissed.
    const std::optional<ReconcileDialogResult>& result() const { return closedWith; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildFields();
    QWidget* buildFigures();
    void buildButtons(QVBoxLayout* layout);
    ReconcileFormCheck readForm() const;
    ReconcileFigures figuresFor(const std::string& statementDate,
                                std::int64_t statementBalance) const;
    void showFigures();
    ReconcileDraft typedDraft() const;
    // The finish the entries and ticks make with this adjustment; none unless they make one
    // (both entries read, and the adjustment, or nothing, is exactly the difference).
    std::optional<ReconcileDialogResult> finishResult(std::optional<std::int64_t> adjustment) const;
    void closeWith(std::optional<ReconcileDialogResult> result);
    QCoro::Task<> confirmAdjustment();
    QCoro::Task<> chooseStatementDate();

    DisplayFormats formats;
    std::optional<ReconcileStatement> lastStatement;
    std::int64_t reconciledTotal = 0;
    std::optional<std::string> cutOff; // the last statement's date
    std::optional<std::string> listedDate;
    std::optional<ReconcileDialogResult> closedWith;
    ReconcileRowsModel* rowsModel;
    QLineEdit* statementDateField = nullptr;
    QLineEdit* endingBalanceField = nullptr;
    QLabel* errorLabel = nullptr;
    QTableView* rowsTable = nullptr;
    QLabel* clearedBalanceLabel = nullptr;
    QLabel* statementBalanceLabel = nullptr;
    QLabel* differenceLabel = nullptr;
    QPushButton* laterButton = nullptr;
    QPushButton* adjustButton = nullptr;
    QPushButton* finishButton = nullptr;
};
