// SPDX-License-Identifier: GPL-3.0-or-later
// How the wizard lists the accounts of a file, the account it offers to make for each, and where
// each goes before the user chooses.

#include "import/file_account_choice.h"

#include <gtest/gtest.h>

namespace {

// The rows are default-made, because only their number matters to the label and the target.
ImportedAccount accountOf(std::optional<std::string> number, std::optional<std::string> name,
                          std::optional<std::string> type, std::size_t rows) {
    return {.number = std::move(number),
            .name = std::move(name),
            .typeHint = std::move(type),
            .rows = std::vector<ImportedRow>(rows)};
}

TEST(FileAccountChoiceTest, EachAccountIsNamedAndMadeAsTheFileDescribesIt) {
    struct Case {
        const char* name;
        ImportedAccount account;
        std::string label;
        AccountFormValues made;
    };
    // The name comes from the first of these that is there: the account's own name, its kind and
    // number, its number, and last the file's name. A missing kind is left out of the label but
    // becomes checking in the account to be made. The count is written "1 row" for one and "rows"
    // otherwise, also for 0. A name or number of only spaces is treated as missing.
    const std::vector<Case> cases = {
        {"a QIF account's own name",
         accountOf({}, "Household", "credit card", 6),
         "Household (credit card, 6 rows)",
         {"Household", "credit card"}},
        {"an OFX account's kind and number",
         accountOf("1452687~7", {}, "checking", 1),
         "Checking 1452687~7 (checking, 1 row)",
         {"Checking 1452687~7", "checking"}},
        {"a number without a kind makes a checking account named by the number",
         accountOf("12345678", {}, {}, 0),
         "12345678 (0 rows)",
         {"12345678", "checking"}},
        {"a file that says nothing of its account gives the file's name",
         accountOf({}, {}, {}, 2),
         "statement (2 rows)",
         {"statement", "checking"}},
        {"blank names count as none",
         accountOf("  ", " ", "brokerage", 3),
         "statement (brokerage, 3 rows)",
         {"statement", "brokerage"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Here "statement" plays the file's name, which must appear only where the account gives
        // neither name nor number.
        EXPECT_EQ(fileAccountLabel(c.account, "statement"), c.label);
        EXPECT_EQ(newAccountFor(c.account, "statement"), c.made);
    }
}

TEST(FileAccountChoiceTest, AnAccountGoesWhereTheSameNameIsElseToANewOneUnlessItHasNoRows) {
    using Kind = FileAccountTarget::Kind;
    // The second name differs from "Checking 9100" in letter case and by a space at its end. Both
    // have to be ignored for the match below.
    const std::vector<Account> accounts = {{.id = "a1", .name = "Wallet"},
                                           {.id = "a2", .name = "checking 9100 "}};
    struct Case {
        const char* name;
        ImportedAccount account;
        Kind kind;
        std::string accountId;
    };
    // The search for an existing account comes before the look at the row count: WALLET has no
    // rows and still goes to a1. Only when no name matches do the rows decide, two of them asking
    // for a new account and none for a skip. The name compared is the one a new account would get,
    // so 9100 of kind checking finds a2.
    const std::vector<Case> cases = {
        {"the name a first import gave, in another letter case",
         accountOf("9100", {}, "checking", 2), Kind::existing, "a2"},
        {"the file's own name", accountOf({}, "WALLET", "cash", 0), Kind::existing, "a1"},
        {"no such account", accountOf("9200", {}, "savings", 2), Kind::newAccount, ""},
        {"no such account and nothing to import", accountOf("9200", {}, "savings", 0), Kind::skip,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = firstTargetFor(c.account, "statement", accounts);
        EXPECT_EQ(target.kind, c.kind);
        // The id is filled only for an existing account; the other two kinds leave it empty.
        EXPECT_EQ(target.accountId, c.accountId);
    }
}

} // namespace
