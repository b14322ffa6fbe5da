// SPDX-License-Identifier: GPL-3.0-or-later
// The user's money and date formats in every text the rules make for the screens, printouts and
// copies: one table of places, each written under the default format and under a format with a
// decimal comma, grouping points, the symbol after the amount and dates day first.

#include "rules/money_text.h"
#include "rules/reconcile_form.h"
#include "rules/register_print.h"
#include "rules/register_texts.h"
#include "rules/report_periods.h"
#include "rules/report_tables.h"
#include "rules/search_form.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// Makes each text twice, once under the default formats and once under the euro ones, and compares
// both with fixed wording. Each table row wraps its call in a function that takes the formats, so
// calls with quite different parameters run through one loop. registerRow and searchMatch supply
// the data that several rows share. The last test goes the other way and reads typed amounts under
// the same two formats.
const DisplayFormats plain{};
// Differs from the default in the symbol, its placement, both marks and the date style, so a place
// that ignores one of the parts it uses gives a text that doesn't match.
const DisplayFormats euro{.money = {.currencySymbol = "\u20AC",
                                    .symbolPlacement = SymbolPlacement::afterWithSpace,
                                    .decimalMark = ',',
                                    .groupingMark = "."},
                          .dates = DateStyle::dayMonthYearPoints};

// Builds the row anew on each call. The amount is negative, which makes it a payment, and has four
// digits before the decimal mark, so a missing grouping mark shows. The balance needs two grouping
// marks, as in 9.876.543,21.
RegisterTransaction registerRow() {
    RegisterTransaction row;
    row.transactionDate = "2024-03-07";
    row.payee = "Landlord";
    row.amount = -123456;
    row.balance = 987654321;
    return row;
}

// The empty category, comment and check number must still take up their columns. In the copied
// text they show as tabs with nothing between them, which keeps Checking under Account.
const AccountSearchMatch searchMatch{.transactionDate = "2024-03-07",
                                     .checknumber = "",
                                     .payee = "Landlord",
                                     .category = "",
                                     .comment = "",
                                     .amount = std::int64_t{-123456},
                                     .accountName = "Checking"};

TEST(FormatsInEveryPlaceTest, EachPlaceWritesMoneyAndDatesInTheUsersFormat) {
    using Text = std::function<std::string(const DisplayFormats&)>;
    struct Place {
        const char* name;
        // Takes all the formats, and each lambda hands on what its function wants: the money part,
        // the date style or both.
        Text text;
        std::string plainText;
        std::string euroText;
    };
    const Place places[] = {
        {"register payment cell",
         [](const DisplayFormats& f) { return paymentText(registerRow().amount, f.money); },
         "-$1234.56", "-1.234,56\u00A0\u20AC"},
        {"register balance cell",
         [](const DisplayFormats& f) { return formatMoney(registerRow().balance, f.money); },
         "$9876543.21", "9.876.543,21\u00A0\u20AC"},
        {"delete question",
         [](const DisplayFormats& f) {
             return deleteTransactionMessage("Landlord", -123456, f.money);
         },
         "Delete transaction:\n\nLandlord\n-$1234.56",
         "Delete transaction:\n\nLandlord\n-1.234,56\u00A0\u20AC"},
        {"reconcile opening line",
         [](const DisplayFormats& f) { return openingBalanceText(96000, "2024-01-31", f); },
         "Opening balance $960.00, from the statement of 2024-01-31",
         "Opening balance 960,00\u00A0\u20AC, from the statement of 31.01.2024"},
        {"reconcile adjustment question",
         [](const DisplayFormats& f) { return adjustmentQuestionText(-50, "2024-02-29", f); },
         "The cleared rows differ from the statement by -$0.50.\n\nAdd a cleared row "
         "\"Reconciliation adjustment\" of -$0.50 dated 2024-02-29 to the register, and finish?",
         "The cleared rows differ from the statement by -0,50\u00A0\u20AC.\n\nAdd a cleared row "
         "\"Reconciliation adjustment\" of -0,50\u00A0\u20AC dated 29.02.2024 to the register, "
         "and finish?"},
        {"search result date",
         [](const DisplayFormats& f) { return searchResultCellText(searchMatch, 0, f); },
         "2024-03-07", "07.03.2024"},
        {"search result amount",
         [](const DisplayFormats& f) { return searchResultCellText(searchMatch, 2, f); },
         "-$1234.56", "-1.234,56\u00A0\u20AC"},
        {"search results copy",
         [](const DisplayFormats& f) { return searchResultsCopyText({searchMatch}, f); },
         "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n"
         "2024-03-07\tLandlord\t-$1234.56\t\t\tChecking\t\n\nTransactions\t1\nTotal\t-$1234.56",
         "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n"
         "07.03.2024\tLandlord\t-1.234,56\u00A0\u20AC\t\t\tChecking\t\n\nTransactions\t1\n"
         "Total\t-1.234,56\u00A0\u20AC"},
        {"search field filled from a filter",
         [](const DisplayFormats& f) {
             // A field gets the amount without the symbol but with the grouping point, so the
             // reader of that field has to accept 1.234,56 under the same format. The last test
             // types exactly that text.
             return searchFormTextsFor(TransactionSearchCriteria{.minPaymentCents = 123456},
                                       f.money)
                 .minPayment;
         },
         "1234.56", "1.234,56"},
        {"report balance row",
         [](const DisplayFormats& f) {
             // Index 1 is the row of the one period passed in, since the table puts another row
             // ahead of it. The period is a month here, so it shows as 03.2024.
             const auto table = balanceTable({0, {{"2024-03", -123456, 987654321}}}, f);
             return table.rows[1][0] + " | " + table.rows[1][1] + " | " + table.rows[1][2];
         },
         "2024-03 | -$1234.56 | $9876543.21",
         "03.2024 | -1.234,56\u00A0\u20AC | 9.876.543,21\u00A0\u20AC"},
        {"report day step",
         [](const DisplayFormats& f) {
             // The same function gets a full date as its period this time and writes 07.03.2024.
             // Nothing else in the call tells days from months, so the form of the stored text
             // decides.
             return balanceTable({0, {{"2024-03-07", 5, 5}}}, f).rows[1][0];
         },
         "2024-03-07", "07.03.2024"},
        {"report title",
         [](const DisplayFormats& f) {
             return reportTitle("Top payees", "Checking", {"2024-01-01", "2024-01-31"}, f.dates);
         },
         "Top payees - Checking - 2024-01-01 to 2024-01-31",
         "Top payees - Checking - 01.01.2024 to 31.01.2024"},
        {"printed row",
         [](const DisplayFormats& f) {
             // Cells 0, 5 and 7 are the date, the payment and the balance. A change in the order
             // of the printed columns moves these indexes.
             const auto cells = printedCells(registerRow(), f);
             return cells[0] + " | " + cells[5] + " | " + cells[7];
         },
         "2024-03-07 | -$1234.56 | $9876543.21",
         "07.03.2024 | -1.234,56\u00A0\u20AC | 9.876.543,21\u00A0\u20AC"},
        {"printed period",
         [](const DisplayFormats& f) {
             return printPeriodLine({ReportPeriod{"2024-01-01", "2024-03-31"}}, 0, f.dates);
         },
         "Period: 2024-01-01 to 2024-03-31", "Period: 01.01.2024 to 31.03.2024"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // Checking both results keeps a place from passing with marks or a date order written into
        // it, as fixed text could match only one of the two.
        EXPECT_EQ(place.text(plain), place.plainText);
        EXPECT_EQ(place.text(euro), place.euroText);
    }
}

// Amounts typed where the window asks for them are read in the user's format.
TEST(FormatsInEveryPlaceTest, TypedAmountsAreReadInTheUsersFormat) {
    // The point groups and the comma is the decimal mark, which gives 123456 cents. Under the
    // default format the same text is refused, not read as some other amount.
    const auto search = checkSearchForm({.minPayment = "1.234,56"}, euro.money);
    // Stops the test before the empty criteria would be dereferenced, and prints the reason for
    // the refusal.
    ASSERT_TRUE(search.criteria) << search.error;
    EXPECT_EQ(search.criteria->minPaymentCents, 123456);
    EXPECT_EQ(checkSearchForm({.minPayment = "1.234,56"}, plain.money).error,
              "Amounts must be positive numbers.");
    // Grouping commas are accepted in typed text although the default format writes none itself.
    EXPECT_EQ(checkSearchForm({.maxDeposit = "2,000.00"}, plain.money).criteria->maxDepositCents,
              200000);

    // Unlike the search amounts, an ending balance may be negative. The symbol may be typed along
    // with it, here after an ordinary space where formatMoney writes a non-breaking one.
    const auto reconcile =
        checkReconcileForm({.statementDate = "2024-02-29", .endingBalance = "-1.090,50 \u20AC"},
                           std::nullopt, euro.money);
    EXPECT_EQ(reconcile.endingBalance, -109050);
    // Success is an empty error text, so it is checked along with the value.
    EXPECT_EQ(reconcile.error, "");
}

} // namespace
