// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/reconcile_form.h"

#include "common/text.h"
#include "rules/decimal_amount.h"
#include "rules/money_text.h"
#include "rules/reconcile.h"
#include "rules/transaction_entry.h"

ReconcileFormCheck checkReconcileForm(const ReconcileFormTexts& texts,
                                      const std::optional<std::string>& cutOff) {
    ReconcileFormCheck check;
    check.statementDate = normalizeTransactionDate(texts.statementDate);
    if (check.statementDate && cutOff && *check.statementDate <= *cutOff) {
        check.statementDate.reset();
        check.error =
            "The statement date must be after the last reconciled statement (" + *cutOff + ").";
    } else if (!check.statementDate && !trimmed(texts.statementDate).empty()) {
        check.error = std::string(unreadableStatementDateText);
    }
    const auto number = parseDecimalNumber(texts.endingBalance);
    check.endingBalance = number ? centsFromDecimal(*number) : std::nullopt;
    if (!check.endingBalance && !trimmed(texts.endingBalance).empty() && check.error.empty()) {
        check.error = std::string(unreadableEndingBalanceText);
    }
    return check;
}

std::string openingBalanceText(std::int64_t openingBalance,
                               const std::optional<std::string>& lastStatementDate) {
    return "Opening balance " + formatMoney(openingBalance) +
           (lastStatementDate ? ", from the statement of " + *lastStatementDate
                              : " (no statement reconciled yet)");
}

std::optional<std::string> reconciledDriftText(std::int64_t drift) {
    if (drift == 0) {
        return std::nullopt;
    }
    return "The reconciled rows have changed by " + formatMoney(drift) +
           " since the last statement (a reconciled row was edited, deleted or unticked); the "
           "cleared balance includes the change.";
}

std::string adjustmentQuestionText(std::int64_t difference, std::string_view statementDate) {
    return "The cleared rows differ from the statement by " + formatMoney(difference) +
           ".\n\nAdd a cleared row \"" + std::string(reconcileAdjustmentPayee) + "\" of " +
           formatMoney(difference) + " dated " + std::string(statementDate) +
           " to the register, and finish?";
}

std::string unclearReconciledQuestionText(std::string_view statementDate) {
    return "This transaction was reconciled with the statement of " + std::string(statementDate) +
           ". Unclearing it changes that statement's balance, and the next reconcile will show "
           "the difference.\n\nUnclear it anyway?";
}

std::string statementFinishedText(std::string_view statementDate) {
    return "Reconciled with the statement of " + std::string(statementDate);
}
