// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/display_formats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The reconcile view's typed entries and texts, decided without any widget.

struct ReconcileFormTexts {
    std::string statementDate;
    std::string endingBalance;
};

// The entries as read: each value is present when its text could be read, and `error` names the
// first entry that could not (the date before the balance). A blank entry is not read yet rather
// than wrong: it has no value and no error.
struct ReconcileFormCheck {
    std::optional<std::string> statementDate; // "YYYY-MM-DD"
    std::optional<std::int64_t> endingBalance;
    std::string error;

    bool isComplete() const { return statementDate && endingBalance; }
};

inline constexpr std::string_view unreadableStatementDateText =
    "Enter the statement date as YYYY-MM-DD.";
// Followed by what is wrong with the typed amount.
inline constexpr std::string_view unreadableEndingBalanceText = "Ending balance: ";

// A statement date must come after the last finished statement's date (`cutOff`), which would
// otherwise move back and take rows out of the reconciled ones. The ending balance is read in
// the user's money format.
ReconcileFormCheck checkReconcileForm(const ReconcileFormTexts& texts,
                                      const std::optional<std::string>& cutOff,
                                      const MoneyFormat& format);

// The line above the rows: where the statement starts from.
std::string openingBalanceText(std::int64_t openingBalance,
                               const std::optional<std::string>& lastStatementDate,
                               const DisplayFormats& formats);

// A warning, present only when the reconciled rows no longer add up to the last statement's
// ending balance (`drift` from reconciledDrift is not zero).
std::optional<std::string> reconciledDriftText(std::int64_t drift, const MoneyFormat& format);

// The question of the confirmation step before an adjustment row is written.
std::string adjustmentQuestionText(std::int64_t difference, std::string_view statementDate,
                                   const DisplayFormats& formats);

// The question before a reconciled row loses its cleared mark.
inline constexpr std::string_view unclearReconciledTitle = "Unclear Reconciled Transaction?";
inline constexpr std::string_view unclearReconciledConfirmText = "Unclear";
std::string unclearReconciledQuestionText(std::string_view statementDate, DateStyle dates);

// Transient messages after the view has closed.
std::string statementFinishedText(std::string_view statementDate, DateStyle dates);
inline constexpr std::string_view reconcileKeptForLaterText =
    "Reconcile saved: the ticks are kept for next time";
// Followed by the error's text form.
inline constexpr std::string_view reconcileNotFinishedText =
    "Reconcile not finished, the ticks are kept for next time: ";
inline constexpr std::string_view reconcileNotOpenedText = "Reconcile could not be opened: ";
inline constexpr std::string_view reconcileNotKeptText = "The ticks could not be kept: ";
