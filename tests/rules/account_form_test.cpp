// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/account_form.h"

#include <gtest/gtest.h>

namespace {

// Runs tables through the rules behind an account form: which name and type are accepted, which
// types the list offers, how an opening balance is read and what row it becomes. The form check
// returns its error, its opening balance and its accepted values separately, so a form can have
// good values and still an error.
struct FormCase {
    const char* name;
    const char* type;
    // Absent when the form is refused; an empty type is accepted and does not make it so.
    std::optional<AccountFormValues> expected;
};

TEST(AccountForm, SavesTrimmedTextsUnlessTheNameIsEmpty) {
    const FormCase cases[] = {
        {"Savings", "checking", AccountFormValues{"Savings", "checking"}},
        {"  Savings  ", " savings\t", AccountFormValues{"Savings", "savings"}},
        {"Cash", "", AccountFormValues{"Cash", ""}},
        {"Cash", "   ", AccountFormValues{"Cash", ""}},
        {"", "checking", std::nullopt},
        {"   ", "checking", std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string("[") + row.name + "]");
        EXPECT_EQ(acceptedAccountForm(row.name, row.type), row.expected);
    }
}

// The current entry is an index into the choices. The five standard types take 0 to 4, so a type
// added for this account comes last, at 5.
TEST(AccountForm, TheTypeListOffersTheStandardTypesAndKeepsAnyOther) {
    const std::vector<AccountTypeChoice> standard = {{"Checking", "checking"},
                                                     {"Savings", "savings"},
                                                     {"Credit card", "credit card"},
                                                     {"Cash", "cash"},
                                                     {"Loan", "loan"}};
    // An absent type and an empty one differ: a new account starts at the first standard type,
    // while an account stored without a type gets an entry of its own.
    const struct {
        const char* name;
        std::optional<std::string> stored;
        std::optional<AccountTypeChoice> added;
        std::size_t current;
    } cases[] = {
        {"a new account", std::nullopt, std::nullopt, 0},
        {"a standard type", "loan", std::nullopt, 4},
        {"letter case and blanks aside", " Credit Card ", std::nullopt, 2},
        {"another type is kept", "joint", AccountTypeChoice{"joint", "joint"}, 5},
        {"no type at all", "", AccountTypeChoice{"(no type)", ""}, 5},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto list = accountTypeListFor(testCase.stored);
        auto expected = standard;
        if (testCase.added) {
            expected.push_back(*testCase.added);
        }
        EXPECT_EQ(list.choices, expected);
        EXPECT_EQ(list.current, testCase.current);
    }
}

// The balance is read only when an account is added, and the date only when the balance is not
// zero: "0.00" with the date "never" passes without an error or an opening row.
TEST(AccountForm, SaveReadsTheOpeningBalanceOfANewAccountOrSaysWhatIsWrong) {
    const struct {
        const char* name;
        AccountFormTexts texts;
        // False for an edit, where even the balance "ten" is no error.
        bool adds;
        std::optional<OpeningBalance> opening;
        std::string_view error;
        // Last and with a default, so that only the decimal comma case has to give it. There
        // "-2.500,5" has a grouping point and a single decimal digit, which counts as tenths:
        // -2500.50, or -250050 cents.
        MoneyFormat money{};
    } cases[] = {
        {"no balance", {"Cash", "cash", "", "2024-03-01"}, true, std::nullopt, ""},
        {"a balance",
         {"Cash", "cash", " 250.75 ", "2024-3-1"},
         true,
         OpeningBalance{25075, "2024-03-01"},
         ""},
        {"money owed",
         {"Card", "credit card", "-1200", "2024-03-01"},
         true,
         OpeningBalance{-120000, "2024-03-01"},
         ""},
        {"zero writes no row", {"Cash", "cash", "0.00", "never"}, true, std::nullopt, ""},
        {"no name", {"  ", "cash", "12", "2024-03-01"}, true, std::nullopt, accountNameMissingText},
        {"an unreadable balance",
         {"Cash", "cash", "ten", "2024-03-01"},
         true,
         std::nullopt,
         "Opening balance: enter an amount such as 1234.56."},
        {"grouped thousands",
         {"Cash", "cash", "2,500.00", "2024-03-01"},
         true,
         OpeningBalance{250000, "2024-03-01"},
         ""},
        {"a decimal comma",
         {"Cash", "cash", "-2.500,5", "2024-03-01"},
         true,
         OpeningBalance{-250050, "2024-03-01"},
         "",
         MoneyFormat{.decimalMark = ',', .groupingMark = "."}},
        {"an unreadable date",
         {"Cash", "cash", "10", "2024-02-30"},
         true,
         std::nullopt,
         unreadableOpeningDateText},
        {"an edit reads no balance", {"Cash", "cash", "ten", "never"}, false, std::nullopt, ""},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto check = checkAccountForm(testCase.texts, testCase.adds, testCase.money);
        EXPECT_EQ(check.error, testCase.error);
        EXPECT_EQ(check.opening, testCase.opening);
        // Only a missing name withholds the values. An unreadable balance or date reports its
        // error beside them.
        EXPECT_EQ(check.values.has_value(), testCase.error != accountNameMissingText);
    }
}

// The row has the type "manual" and no transfer account. Its amount keeps its sign, so money owed
// stays negative.
TEST(AccountForm, TheOpeningRowIsAnOrdinaryRowOfTheNewAccount) {
    const auto row = openingBalanceRow("row-1", "acc-1", {.amount = -500, .date = "2024-03-01"});
    EXPECT_EQ(row.id, "row-1");
    EXPECT_EQ(row.accountId, "acc-1");
    EXPECT_EQ(row.transactionDate, "2024-03-01");
    EXPECT_EQ(row.payee, "Opening balance");
    EXPECT_EQ(row.amount, -500);
    EXPECT_EQ(row.transactionType, "manual");
    EXPECT_FALSE(row.transferAccountId.has_value());
}

} // namespace
