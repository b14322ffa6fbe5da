// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/reconcile_form.h"

#include "common/text.h"
#include "rules/money_text.h"
#include "rules/reconcile.h"
#include "rules/transaction_entry.h"
#include "rules/typed_amount.h"

// Turns the two typed entries of a reconcile into a date and an amount in cents, and words the
// sentences shown around it. The date is settled first, then the balance; a bad date does not stop
// the balance from being read, so the result may hold a balance together with an error about the
// date. The text functions keep no state: each builds its sentence from its arguments, with
// amounts and dates put in the display formats passed in.
ReconcileFormCheck checkReconcileForm(const ReconcileFormTexts& texts,
                                      const std::optional<std::string>& cutOff,
                                      const MoneyFormat& format) {
    ReconcileFormCheck check;
    check.statementDate = normalizeTransactionDate(texts.statementDate);
    // Compared as text, which orders YYYY-MM-DD dates correctly. The cut-off day itself is refused
    // too: after a statement of 2024-03-31 the first date accepted is 2024-04-01. Dropping the
    // refused date keeps isComplete() false.
    if (check.statementDate && cutOff && *check.statementDate <= *cutOff) {
        check.statementDate.reset();
        check.error =
            "The statement date must be after the last reconciled statement (" + *cutOff + ").";
    } else if (!check.statementDate && !trimmed(texts.statementDate).empty()) {
        check.error = std::string(unreadableStatementDateText);
    }
    // A blank balance leaves early, still carrying the date and any error about it.
    if (trimmed(texts.endingBalance).empty()) {
        return check;
    }
    const TypedAmount balance = readTypedAmount(texts.endingBalance, format);
    check.endingBalance = balance.cents;
    // An error about the date stands; the balance's problem is named only when the date gave none.
    if (!balance.cents && check.error.empty()) {
        check.error = std::string(unreadableEndingBalanceText) + balance.problem;
    }
    return check;
}

std::string openingBalanceText(std::int64_t openingBalance,
                               const std::optional<std::string>& lastStatementDate,
                               const DisplayFormats& formats) {
    return "Opening balance " + formatMoney(openingBalance, formats.money) +
           (lastStatementDate
                ? ", from the statement of " + displayedDate(*lastStatementDate, formats.dates)
                : " (no statement reconciled yet)");
}

std::optional<std::string> reconciledDriftText(std::int64_t drift, const MoneyFormat& format) {
    if (drift == 0) {
        return std::nullopt;
    }
    return "The reconciled rows have changed by " + formatMoney(drift, format) +
           " since the last statement (a reconciled row was edited, deleted or unticked); the "
           "cleared balance includes the change.";
}

std::string adjustmentQuestionText(std::int64_t difference, std::string_view statementDate,
                                   const DisplayFormats& formats) {
    // Formatted once, so that both mentions in the question show the same amount.
    const std::string amount = formatMoney(difference, formats.money);
    return "The cleared rows differ from the statement by " + amount + ".\n\nAdd a cleared row \"" +
           std::string(reconcileAdjustmentPayee) + "\" of " + amount + " dated " +
           displayedDate(statementDate, formats.dates) + " to the register, and finish?";
}

std::string unclearReconciledQuestionText(std::string_view statementDate, DateStyle dates) {
    return "This transaction was reconciled with the statement of " +
           displayedDate(statementDate, dates) +
           ". Unclearing it changes that statement's balance, and the next reconcile will show "
           "the difference.\n\nUnclear it anyway?";
}

std::string statementFinishedText(std::string_view statementDate, DateStyle dates) {
    return "Reconciled with the statement of " + displayedDate(statementDate, dates);
}
