// SPDX-License-Identifier: GPL-3.0-or-later
// Which rows of a file the account already has.

#include "import/duplicate_detection.h"

#include <gtest/gtest.h>

namespace {

// Builds a readable row: the errors stay empty, so its verdict depends on the matching alone.
// Check number and bank id are unset unless given.
ImportedRow fileRow(int line, const std::string& date, std::int64_t amount,
                    const std::string& payee, std::optional<std::string> checkNumber = {},
                    std::optional<std::string> bankId = {}) {
    ImportedRow row;
    row.sourceLine = line;
    row.date = date;
    row.amountCents = amount;
    row.payee = payee;
    row.checkNumber = std::move(checkNumber);
    row.bankTransactionId = std::move(bankId);
    return row;
}

TEST(DuplicateDetectionTest, NormalisesPayees) {
    // Punctuation turns into a space, runs of spaces and tabs shrink to one, and the ends are
    // trimmed, so O'Brien's-Deli becomes four words. Only ASCII letters are lowered: the capital
    // in \xC3\x89mile keeps its bytes. A payee of nothing but punctuation ends up empty.
    const std::pair<const char*, const char*> cases[] = {
        {"ACME, Inc.", "acme inc"},
        {"  Corner   Grocery\t#12 ", "corner grocery 12"},
        {"O'Brien's-Deli", "o brien s deli"},
        {"Caf\xC3\xA9 \xC3\x89mile", "caf\xC3\xA9 \xC3\x89mile"},
        {"...", ""},
    };
    for (const auto& [payee, expected] : cases) {
        EXPECT_EQ(normalisedPayee(payee), expected) << payee;
    }
}

TEST(DuplicateDetectionTest, ClassifiesEachRowByTheRules) {
    const std::string sameDay = "The account has a row of the same date, amount and payee";
    // The date in this reason is that of the row in the account, which can differ from the date of
    // the row in the file.
    const auto reexport = [](const std::string& date) {
        return "The account has a row of the same amount and check number on " + date;
    };
    using S = ImportRowStatus;
    struct Case {
        const char* name;
        std::vector<ExistingRegisterRow> existing;
        std::vector<ImportedRow> rows;
        std::vector<ImportRowVerdict> expected;
    };
    // One account row answers for one file row: with a single Coffee in the account, the first of
    // two equal rows is the duplicate and the second is fresh. Equal rows within the file are both
    // fresh unless they share a bank id. Two different bank ids keep rows apart even when date,
    // amount and payee agree. For the re-export, 10 to 13 January is three days and matches, with
    // 001042 equal to 1042, while the 14th is a day too far.
    const Case cases[] = {
        {"an empty account takes everything",
         {},
         {fileRow(1, "2024-01-02", -500, "Shop")},
         {{S::fresh, ""}}},
        {"same date, amount and payee written differently",
         {{"2024-01-02", -500, "Corner Grocery", {}, {}}},
         {fileRow(1, "2024-01-02", -500, "CORNER  grocery."),
          fileRow(2, "2024-01-03", -500, "Corner Grocery"),
          fileRow(3, "2024-01-02", -501, "Corner Grocery"),
          fileRow(4, "2024-01-02", -500, "Corner Bakery")},
         {{S::duplicate, sameDay}, {S::fresh, ""}, {S::fresh, ""}, {S::fresh, ""}}},
        {"two genuine equal rows in the file, none in the account",
         {},
         {fileRow(1, "2024-01-02", -250, "Coffee"), fileRow(2, "2024-01-02", -250, "Coffee")},
         {{S::fresh, ""}, {S::fresh, ""}}},
        {"two equal rows in the file, one of them in the account",
         {{"2024-01-02", -250, "Coffee", {}, {}}},
         {fileRow(1, "2024-01-02", -250, "Coffee"), fileRow(2, "2024-01-02", -250, "Coffee")},
         {{S::duplicate, sameDay}, {S::fresh, ""}}},
        {"the bank id decides when both rows have one",
         {{"2024-01-02", -500, "Shop", {}, "B1"}, {"2024-01-05", -900, "Rent", {}, "B2"}},
         {fileRow(1, "2024-01-04", -500, "Shop moved", {}, "B1"),
          fileRow(2, "2024-01-05", -900, "Rent", {}, "B3")},
         {{S::duplicate, "Already imported (bank id B1)"}, {S::fresh, ""}}},
        {"a bank id against a typed row falls back to date, amount and payee",
         {{"2024-01-02", -500, "Shop", {}, {}}},
         {fileRow(1, "2024-01-02", -500, "Shop", {}, "B1")},
         {{S::duplicate, sameDay}}},
        {"a bank id twice in one file",
         {},
         {fileRow(3, "2024-01-02", -500, "Shop", {}, "B1"),
          fileRow(9, "2024-01-02", -500, "Shop", {}, "B1")},
         {{S::fresh, ""}, {S::duplicate, "The bank id B1 is also on line 3"}}},
        {"a re-export moves the date by up to 3 days and keeps amount and check number",
         {{"2024-01-10", -7500, "CHECK 1042", "1042", {}},
          {"2024-01-10", -7500, "CHECK 1043", "1043", {}}},
         {fileRow(1, "2024-01-13", -7500, "Lakeview Rentals", "001042"),
          fileRow(2, "2024-01-14", -7500, "Lakeview Rentals", "1043"),
          fileRow(3, "2024-01-07", -7500, "Lakeview Rentals", "1042")},
         {{S::duplicate, reexport("2024-01-10")}, {S::fresh, ""}, {S::fresh, ""}}},
        {"an exact match is preferred to a re-export match of the same account row",
         {{"2024-01-10", -7500, "Lakeview", "1042", {}}},
         {fileRow(1, "2024-01-11", -7500, "Other", "1042"),
          fileRow(2, "2024-01-10", -7500, "Lakeview", "1042")},
         {{S::fresh, ""}, {S::duplicate, sameDay}}},
    };
    for (const auto& c : cases) {
        // Verdicts are compared by position, in the order of the file's rows. The last case needs
        // exact matches to be settled over all rows before any re-export match: its first row
        // could claim the account's row by check number, but the second row fits exactly and must
        // get it.
        EXPECT_EQ(classifyImportedRows(c.rows, c.existing), c.expected) << c.name;
    }
}

TEST(DuplicateDetectionTest, UnreadableRowsAreErrorsWithTheirReasons) {
    // Neither date nor amount is set, as for a row that could not be read, so the verdict has to
    // come from the errors before any matching.
    ImportedRow broken;
    broken.errors = {"Unreadable date: 31/31/2024", "Not an amount: x"};
    const auto verdicts = classifyImportedRows({broken}, {});
    ASSERT_EQ(verdicts.size(), 1u);
    EXPECT_EQ(verdicts[0].status, ImportRowStatus::error);
    // The reasons are joined in their order with a semicolon and a space, so none of them is lost.
    EXPECT_EQ(verdicts[0].reason, "Unreadable date: 31/31/2024; Not an amount: x");
    EXPECT_EQ(importRowStatusText(verdicts[0].status), "error");
}

} // namespace
