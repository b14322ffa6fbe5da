// SPDX-License-Identifier: GPL-3.0-or-later
// Amounts as typed into the transaction dialog's Payment and Deposit fields.
// Input: the typed text.

#include "common/text.h"
#include "fuzz_input.h"
#include "models/transaction_search_criteria.h"
#include "rules/decimal_amount.h"
#include "rules/transaction_entry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {
// An amount the dialog shows again (editing a saved row) reads back as the same cents.
void checkShownAmountReadsBack(std::int64_t cents, const std::string& typed) {
    const std::string shown = formatDecimalAmount(cents);
    const auto value = parseDecimalNumber(shown);
    requireThat(value.has_value(), "shown amount does not read as a number", shown);
    requireThat(centsFromDecimal(*value) == cents, "shown amount reads as other cents", typed);

    const AmountFieldTexts fields = amountFieldTexts(cents);
    if (cents != 0) {
        const EnteredAmount entered = enteredAmountCents(fields.payment, fields.deposit);
        requireThat(entered.cents == cents, "edit dialog texts save other cents", typed);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string typed = inputText(data, size);
    const auto value = parseDecimalNumber(typed);
    requireThat(!value || std::isfinite(*value), "a number that is not finite was accepted", typed);
    const auto cents = value ? centsFromDecimal(*value) : std::nullopt;
    if (cents) {
        checkShownAmountReadsBack(*cents, typed);
    }

    // The same text as a payment or as a deposit: one amount, opposite signs, or the same refusal.
    if (!trimmed(typed).empty()) {
        const EnteredAmount payment = enteredAmountCents(typed, "");
        const EnteredAmount deposit = enteredAmountCents("", typed);
        requireThat(payment.cents.has_value() == cents.has_value() &&
                        deposit.cents.has_value() == cents.has_value(),
                    "entered amount accepted unlike the number reader", typed);
        requireThat(payment.cents.has_value() == payment.error.empty() &&
                        deposit.cents.has_value() == deposit.error.empty(),
                    "an amount with an error or a refusal without one", typed);
        if (cents) {
            requireThat(*payment.cents == -*cents && *deposit.cents == *cents,
                        "payment and deposit are not opposite", typed);
        }
    }
    return 0;
}
