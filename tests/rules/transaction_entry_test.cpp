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
    EXPECT_EQ(containingSuggestions("SHOP", payees),
              (std::vector<std::string>{"Bookshop", "shop-rite", "Shopwell"}));
    EXPECT_EQ(containingSuggestions("", payees), payees);
}
