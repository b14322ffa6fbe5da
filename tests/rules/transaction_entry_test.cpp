// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/transaction_entry.h"

#include <gtest/gtest.h>

using namespace std::chrono;

// Checks how the transaction dialog's texts are read, judged and filled in. Dates are normalized
// or moved by days, and the payment and deposit texts become one signed amount in cents, negative
// for a payment, according to a MoneyFormat; a stored row is turned back into the same field texts
// when it is edited. The current day is passed in instead of read from the clock, so the results
// do not depend on when the tests run. The two formats defined midway are constants shared by the
// tests after them.
TEST(TransactionEntry, NormalizesDates) {
    // Month and day may have one or two digits and are padded to two, but the year needs exactly
    // four. Whitespace around the date is dropped, including tab and newline, while anything else
    // after the day refuses the whole text. The day must exist: 1900 is divisible by 100 but not
    // by 400, so it has no February 29, whereas 2000 has one.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {" 2024-3-5 ", "2024-03-05"},
        {"2024-03-05", "2024-03-05"},
        {"2024-02-29", "2024-02-29"},
        {"2023-02-29", {}},
        {"2024-02-30", {}},
        {"2024/03/05", {}},
        {"2024-13-01", {}},
        {"2024-00-10", {}},
        {"24-03-05", {}},
        {"2024-003-05", {}},
        {"", {}},
        {"0999-1-2", "0999-01-02"},
        {"2024-3-5x", {}},
        {"1900-01-01", "1900-01-01"},
        {"2100-1-1", "2100-01-01"},
        {"1900-02-29", {}},
        {"2000-02-29", "2000-02-29"},
        {"10000-01-01", {}},
        {"2024-3-5 12:00", {}},
        {"\t2024-12-31\n", "2024-12-31"},
    };
    for (const auto& [text, normalized] : cases) {
        EXPECT_EQ(normalizeTransactionDate(text), normalized) << text;
    }
}

TEST(TransactionEntry, DayButtonsMoveByCalendarDays) {
    const year_month_day today = 2024y / March / 10d;
    // An unreadable text counts as today, and the step is then applied to it: "not a date" plus 1
    // gives March 11. Clocks in the United States go back on 2024-11-03, so adding 24 hours there
    // could end on the same date; a calendar step gives the 4th.
    const std::tuple<const char*, int, const char*> cases[] = {
        {"2024-03-01", -1, "2024-02-29"}, {"2024-12-31", 1, "2025-01-01"},
        {"2024-3-5", 1, "2024-03-06"},    {"not a date", 1, "2024-03-11"},
        {"", -1, "2024-03-09"},           {"2024-11-03", 1, "2024-11-04"},
    };
    for (const auto& [text, days, moved] : cases) {
        EXPECT_EQ(changeTransactionDate(text, days, today), moved) << text << " " << days;
    }
    EXPECT_EQ(readTransactionDate("garbage", today), today);
}

TEST(TransactionEntry, SaveRule) {
    struct Case {
        const char* payee;
        const char* payment;
        const char* deposit;
        bool isTransfer;
        bool hasAccount;
        bool enabled;
    };
    // Saving needs a payee that is not blank, exactly one filled amount field and, for a transfer,
    // a chosen account. Whitespace counts as empty. The rule does not read the amount, so "abc"
    // still enables the button and is refused later by enteredAmountCents.
    const Case cases[] = {
        {"Rent", "12.00", "", false, false, true}, {"Rent", "", "5", false, false, true},
        {"  ", "12.00", "", false, false, false},  {"Rent", "12", "5", false, false, false},
        {"Rent", " ", "  ", false, false, false},  {"Rent", "12", "", true, false, false},
        {"Rent", "12", "", true, true, true},      {"Rent", "abc", "", false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            isTransactionSaveEnabled(c.payee, c.payment, c.deposit, c.isTransfer, c.hasAccount),
            c.enabled)
            << c.payee << "|" << c.payment << "|" << c.deposit << "|" << c.isTransfer
            << c.hasAccount;
    }
}

const MoneyFormat plainFormat{};
// The two marks swap their roles compared with the plain format, so a text such as "12.34" shows
// whether the format is really obeyed: it is refused here, not taken as 12.34 or 1234.
const MoneyFormat decimalCommaFormat{.currencySymbol = "\u20AC",
                                     .symbolPlacement = SymbolPlacement::afterWithSpace,
                                     .decimalMark = ',',
                                     .groupingMark = "."};

TEST(TransactionEntry, AmountFieldsAndEnteredAmounts) {
    // The sign picks the field and is then dropped: -1234 cents fills the payment with "12.34",
    // and 500 fills the deposit.
    EXPECT_EQ(amountFieldTexts(-1234, plainFormat).payment, "12.34");
    EXPECT_EQ(amountFieldTexts(-1234, plainFormat).deposit, "");
    EXPECT_EQ(amountFieldTexts(500, plainFormat).deposit, "5.00");
    // Joining both texts proves in one check that zero fills neither field.
    EXPECT_EQ(amountFieldTexts(0, plainFormat).payment + amountFieldTexts(0, plainFormat).deposit,
              "");

    // The user's format decides which mark is the decimal one; nothing is guessed.
    struct Case {
        // Only a reference is kept, which holds because both formats live at namespace scope for
        // the whole run.
        const MoneyFormat& format;
        const char* payment;
        const char* deposit;
        std::optional<std::int64_t> cents;
    };
    // A payment is negated after reading, so "-5" typed as a payment comes out as plus 500. The
    // third decimal of "1.005" does not lift the result to 101. Grouping marks must separate
    // groups of three digits, which is why "12,3.4" is refused, and "nan" and "inf" do not count
    // as numbers.
    const Case cases[] = {
        {plainFormat, "12.34", "", -1234},
        {plainFormat, "", "1.005", 100},
        {plainFormat, "-5", "", 500},
        {plainFormat, "2,000.00", "", -200000},
        {plainFormat, "", "$1,234,567.89", 123456789},
        {plainFormat, "12,3.4", "", {}},
        {plainFormat, "", "nan", {}},
        {plainFormat, "", "inf", {}},
        {decimalCommaFormat, "2.000,00", "", -200000},
        {decimalCommaFormat, "", "12,34 \u20AC", 1234},
        {decimalCommaFormat, "12,5", "", -1250},
        {decimalCommaFormat, "12.34", "", {}},
    };
    for (const auto& c : cases) {
        const auto entered = enteredAmountCents(c.payment, c.deposit, c.format);
        EXPECT_EQ(entered.cents, c.cents) << c.payment << "|" << c.deposit;
        // Exactly one of the two results is filled: an amount comes without an error, and an error
        // without an amount.
        EXPECT_EQ(entered.error.empty(), c.cents.has_value()) << entered.error;
    }
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. It
    // ties the message to the field that was misread.
    EXPECT_EQ(enteredAmountCents("x", "", plainFormat).error.rfind("Payment: ", 0), 0u);
    EXPECT_EQ(enteredAmountCents("", "x", plainFormat).error.rfind("Deposit: ", 0), 0u);

    // What an edit opens with is read back as the same amount, whatever the format.
    for (const MoneyFormat& format : {plainFormat, decimalCommaFormat}) {
        // Both signs are covered, as are single cents, which need zero padding, and amounts long
        // enough for grouping marks. For -1, the payment field opens with one cent, and reading
        // negates it back to -1.
        for (const std::int64_t amount : {-123456789, -1, 5, 100000}) {
            const AmountFieldTexts texts = amountFieldTexts(amount, format);
            EXPECT_EQ(enteredAmountCents(texts.payment, texts.deposit, format).cents, amount)
                << texts.payment << "|" << texts.deposit;
        }
    }
}

TEST(TransactionEntry, SuggestionsFollowListOrder) {
    const std::vector<std::string> payees = {"Bookshop", "shop-rite", "Shopwell", "Grocer"};
    // The typed text is trimmed and matched without regard to case, at the start of the payee
    // only, so "Bookshop" is left out. The hits keep the order of the list and are not sorted.
    EXPECT_EQ(prefixSuggestions("  SHO", payees),
              (std::vector<std::string>{"shop-rite", "Shopwell"}));
    // Blank input needs its own rule: an empty text is a prefix of every payee and would otherwise
    // offer the whole list.
    EXPECT_TRUE(prefixSuggestions("   ", payees).empty());
}

TEST(TransactionEntry, InitialFieldTexts) {
    const year_month_day today = 2024y / March / 5d;
    EXPECT_EQ(initialTransactionFieldTexts(std::nullopt, today, plainFormat),
              (TransactionFieldTexts{.date = "2024-03-05",
                                     .checknumber = "",
                                     .payee = "",
                                     .payment = "",
                                     .deposit = "",
                                     .category = "",
                                     .comment = ""}));

    // The row's date differs from today, so the check below would notice if an edit opened with
    // the current day.
    RegisterTransaction row;
    row.transactionDate = "2023-12-31";
    row.payee = "Grocer";
    row.amount = -1234;
    row.checknumber = "101";
    row.category = "Food";
    row.comment = "weekly";
    EXPECT_EQ(initialTransactionFieldTexts(row, today, plainFormat),
              (TransactionFieldTexts{.date = "2023-12-31",
                                     .checknumber = "101",
                                     .payee = "Grocer",
                                     .payment = "12.34",
                                     .deposit = "",
                                     .category = "Food",
                                     .comment = "weekly"}));

    // A zero amount leaves both amount fields empty; absent texts open as empty fields.
    row.amount = 0;
    row.checknumber.reset();
    row.category.reset();
    row.comment.reset();
    EXPECT_EQ(initialTransactionFieldTexts(row, today, plainFormat),
              (TransactionFieldTexts{.date = "2023-12-31",
                                     .checknumber = "",
                                     .payee = "Grocer",
                                     .payment = "",
                                     .deposit = "",
                                     .category = "",
                                     .comment = ""}));
}

TEST(TransactionEntry, TransferChoicesLeaveOutTheSelectedAccount) {
    // The first and third accounts differ only in their id, so a comparison by name or type would
    // drop both.
    const std::vector<Account> accounts = {
        {.id = "a", .name = "Checking", .accountType = "checking", .currentBalance = 0},
        {.id = "b", .name = "Savings", .accountType = "savings", .currentBalance = 0},
        {.id = "c", .name = "Checking", .accountType = "checking", .currentBalance = 0},
    };
    std::vector<std::string> ids;
    for (const auto& account : transferAccountChoices(accounts, "a")) {
        ids.push_back(account.id);
    }
    // Compared by id: another account of the same name stays on offer.
    EXPECT_EQ(ids, (std::vector<std::string>{"b", "c"}));
    // With a single account nothing is left to transfer to, and the result is an empty list.
    EXPECT_TRUE(transferAccountChoices({accounts[0]}, "a").empty());
}
