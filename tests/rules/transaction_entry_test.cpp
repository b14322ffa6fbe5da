// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/transaction_entry.h"

#include <gtest/gtest.h>

using namespace std::chrono;

TEST(TransactionEntry, NormalizesDates) {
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

TEST(TransactionEntry, AmountFieldsAndEnteredAmounts) {
    EXPECT_EQ(amountFieldTexts(-1234).payment, "12.34");
    EXPECT_EQ(amountFieldTexts(-1234).deposit, "");
    EXPECT_EQ(amountFieldTexts(500).deposit, "5.00");
    EXPECT_EQ(amountFieldTexts(0).payment + amountFieldTexts(0).deposit, "");

    const std::tuple<const char*, const char*, std::optional<std::int64_t>> cases[] = {
        {"12.34", "", -1234}, {"", "1.005", 100}, {"-5", "", 500},     {"1,234.56", "", {}},
        {"", "nan", {}},      {"", "inf", {}},    {"1e2", "", -10000},
    };
    for (const auto& [payment, deposit, cents] : cases) {
        const auto entered = enteredAmountCents(payment, deposit);
        EXPECT_EQ(entered.cents, cents) << payment << "|" << deposit;
        EXPECT_EQ(entered.error.empty(), cents.has_value());
    }
    EXPECT_NE(enteredAmountCents("x", "").error.find("payment"), std::string::npos);
    EXPECT_NE(enteredAmountCents("", "x").error.find("deposit"), std::string::npos);
}

TEST(TransactionEntry, SuggestionsFollowListOrder) {
    const std::vector<std::string> payees = {"Bookshop", "shop-rite", "Shopwell", "Grocer"};
    EXPECT_EQ(prefixSuggestions("  SHO", payees),
              (std::vector<std::string>{"shop-rite", "Shopwell"}));
    EXPECT_TRUE(prefixSuggestions("   ", payees).empty());
}

TEST(TransactionEntry, InitialFieldTexts) {
    const year_month_day today = 2024y / March / 5d;
    EXPECT_EQ(initialTransactionFieldTexts(std::nullopt, today),
              (TransactionFieldTexts{.date = "2024-03-05",
                                     .checknumber = "",
                                     .payee = "",
                                     .payment = "",
                                     .deposit = "",
                                     .category = "",
                                     .comment = ""}));

    RegisterTransaction row;
    row.transactionDate = "2023-12-31";
    row.payee = "Grocer";
    row.amount = -1234;
    row.checknumber = "101";
    row.category = "Food";
    row.comment = "weekly";
    EXPECT_EQ(initialTransactionFieldTexts(row, today),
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
    EXPECT_EQ(initialTransactionFieldTexts(row, today), (TransactionFieldTexts{.date = "2023-12-31",
                                                                               .checknumber = "",
                                                                               .payee = "Grocer",
                                                                               .payment = "",
                                                                               .deposit = "",
                                                                               .category = "",
                                                                               .comment = ""}));
}

TEST(TransactionEntry, TransferChoicesLeaveOutTheSelectedAccount) {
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
    EXPECT_TRUE(transferAccountChoices({accounts[0]}, "a").empty());
}
