// SPDX-License-Identifier: GPL-3.0-or-later
// Amounts as typed into the transaction dialog's Payment and Deposit fields, under each of a few
// money formats.
// Input: the typed text.

#include "rules/typed_amount.h"

#include "common/text.h"
#include "fuzz_input.h"
#include "money_formats.h"
#include "rules/decimal_amount.h"
#include "rules/transaction_entry.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {
// An amount the dialog shows again (editing a saved row) saves as the same cents.
void checkShownAmountReadsBack(std::int64_t cents, const MoneyFormat& money,
                               const std::string& typed) {
    const AmountFieldTexts fields = amountFieldTexts(cents, money);
    if (cents != 0) {
        const EnteredAmount entered = enteredAmountCents(fields.payment, fields.deposit, money);
        requireThat(entered.cents == cents, "edit dialog texts save other cents", typed);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string typed = inputText(data, size);
    // The plain reader, which files and the stored texts go through.
    const auto value = parseDecimalNumber(typed);
    requireThat(!value || std::isfinite(*value), "a number that is not finite was accepted", typed);
    if (const auto cents = value ? centsFromDecimal(*value) : std::nullopt) {
        const auto shown = parseDecimalNumber(formatDecimalAmount(*cents));
        requireThat(shown && centsFromDecimal(*shown) == cents,
                    "a written amount reads back as "
                    "other cents",
                    typed);
    }

    if (trimmed(typed).empty()) {
        return 0;
    }
    for (const MoneyFormat& money : fuzzedMoneyFormats()) {
        const TypedAmount read = readTypedAmount(typed, money);
        requireThat(read.cents.has_value() == read.problem.empty(),
                    "a typed amount with a problem, or a refusal without one", typed);
        // The same text as a payment or as a deposit: one amount, opposite signs, or the same
        // refusal.
        const EnteredAmount payment = enteredAmountCents(typed, "", money);
        const EnteredAmount deposit = enteredAmountCents("", typed, money);
        requireThat(payment.cents.has_value() == read.cents.has_value() &&
                        deposit.cents.has_value() == read.cents.has_value(),
                    "entered amount accepted unlike the typed-amount reader", typed);
        requireThat(payment.cents.has_value() == payment.error.empty() &&
                        deposit.cents.has_value() == deposit.error.empty(),
                    "an amount with an error or a refusal without one", typed);
        if (read.cents) {
            requireThat(*payment.cents == -*read.cents && *deposit.cents == *read.cents,
                        "payment and deposit are not opposite", typed);
            checkShownAmountReadsBack(*read.cents, money, typed);
        }
    }
    return 0;
}
