// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/money_text.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Checks the texts made from an amount in cents against one table. Each row goes through three
// functions with a default MoneyFormat: the money text carries the sign, the payment text is
// filled for negative amounts, the deposit text for positive ones, and zero leaves both of the
// latter empty.
struct MoneyCase {
    std::int64_t cents;
    const char* money;
    const char* payment;
    const char* deposit;
};

// The int64 limits are in the table because the minimum has no positive counterpart: a formatter
// that simply negated -9223372036854775808 would overflow.
const MoneyCase moneyCases[] = {
    {0, "$0.00", "", ""},
    {5, "$0.05", "", "$0.05"},
    {-5, "-$0.05", "-$0.05", ""},
    {10, "$0.10", "", "$0.10"},
    {1250, "$12.50", "", "$12.50"},
    {-1250, "-$12.50", "-$12.50", ""},
    {123456, "$1234.56", "", "$1234.56"},
    {-100000, "-$1000.00", "-$1000.00", ""},
    {100000000000, "$1000000000.00", "", "$1000000000.00"},
    {std::numeric_limits<std::int64_t>::max(), "$92233720368547758.07", "",
     "$92233720368547758.07"},
    {std::numeric_limits<std::int64_t>::min(), "-$92233720368547758.08", "-$92233720368547758.08",
     ""},
};

TEST(MoneyText, FormatsEveryCaseOfTheTable) {
    for (const auto& row : moneyCases) {
        SCOPED_TRACE(row.cents);
        EXPECT_EQ(formatMoney(row.cents, MoneyFormat{}), row.money);
        EXPECT_EQ(paymentText(row.cents, MoneyFormat{}), row.payment);
        EXPECT_EQ(depositText(row.cents, MoneyFormat{}), row.deposit);
    }
}

} // namespace
