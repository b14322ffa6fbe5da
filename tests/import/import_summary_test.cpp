// SPDX-License-Identifier: GPL-3.0-or-later
// The summary the import wizard ends with: per account, what was written, what was skipped as a
// duplicate and what was refused, with why.

#include "import/import_summary.h"

#include <gtest/gtest.h>

namespace {

ImportedRow rowOnLine(int line) {
    ImportedRow row;
    row.sourceLine = line;
    return row;
}

// Rows, verdicts and ticks are matched by index, so the three lists must keep the same length and
// order. Ticks 0 and 1 give two rows to write, unticked duplicate 2 is skipped, unticked fresh row
// 4 is left out, and the errors at 3 and 5 are refused.
TEST(ImportSummaryTest, TheCountsComeFromTheVerdictsAndTicks) {
    using Status = ImportRowStatus;
    auto file = std::make_shared<ImportedFile>();
    file->accounts.emplace_back().rows = {rowOnLine(2), rowOnLine(3), rowOnLine(4),
                                          rowOnLine(5), rowOnLine(6), rowOnLine(7)};
    const ImportPreview preview{.file = file,
                                .account = 0,
                                .verdicts = {{Status::fresh, ""},
                                             {Status::duplicate, "same"},
                                             {Status::duplicate, "same"},
                                             {Status::error, "Unreadable date: the third"},
                                             {Status::fresh, ""},
                                             {Status::error, "No amount"}},
                                .suggestedCategories = {}};
    // The first duplicate is taken after all, the second new row left out.
    const std::vector<bool> ticks = {true, true, false, false, false, false};

    const auto summary =
        summariseImport("Checking", preview, ticks, ImportWriteResult{.written = 2});
    EXPECT_EQ(summary.toWrite, 2u);
    EXPECT_EQ(summary.written, 2u);
    EXPECT_EQ(summary.duplicatesSkipped, 1u);
    EXPECT_EQ(summary.newLeftOut, 1u);
    EXPECT_EQ(summary.refused, (std::vector<std::string>{"Line 5: Unreadable date: the third",
                                                         "Line 7: No amount"}));
    EXPECT_FALSE(summary.notReached);
    // Without a write result the account counts as not reached, which differs from a result that
    // wrote 0 rows.
    EXPECT_TRUE(summariseImport("Checking", preview, ticks, std::nullopt).notReached);
}

TEST(ImportSummaryTest, EachAccountIsOneParagraph) {
    std::vector<std::string> manyRefused;
    // Makes two refused rows more than the summary lists. The expected text further down spells
    // out ten lines, 2 to 11, and then "and 2 others", so it has to be rewritten if
    // refusedRowsListed changes.
    for (int line = 2; line < 2 + static_cast<int>(refusedRowsListed) + 2; ++line) {
        manyRefused.push_back("Line " + std::to_string(line) + ": No date");
    }
    struct Case {
        const char* name;
        std::vector<ImportAccountSummary> accounts;
        std::string text;
    };
    // The texts fix the wording: 1 takes the singular and 0 the plural, zero duplicates and
    // refusals are still named, and new rows left out appear when there are some. Accounts are
    // parted by a blank line, and reasons are indented by four spaces.
    const std::vector<Case> cases = {
        {"one account, nothing refused",
         {{.account = "Checking", .toWrite = 1, .written = 1}},
         "Checking: 1 row written, 0 duplicates skipped, 0 rows refused"},
        {"refused rows with their reasons, new rows left out",
         {{.account = "Checking",
           .toWrite = 3,
           .written = 3,
           .duplicatesSkipped = 1,
           .newLeftOut = 2,
           .refused = {"Line 5: Unreadable date: the third"}}},
         "Checking: 3 rows written, 1 duplicate skipped, 1 row refused, 2 new rows left out\n"
         "    Line 5: Unreadable date: the third"},
        {"a write that stopped, and the accounts after it and skipped",
         {{.account = "Checking",
           .toWrite = 1200,
           .written = 500,
           .writeError = "refused",
           .duplicatesSkipped = 2},
          {.account = "Savings", .notReached = true},
          {.account = "Card 4410 (credit card, 0 rows)", .skipped = true}},
         "Checking: 500 of 1200 rows written; the rest were not, because: refused, 2 duplicates "
         "skipped, 0 rows refused\n\n"
         "Savings: nothing written, since the import stopped before it\n\n"
         "Card 4410 (credit card, 0 rows): skipped"},
        {"only the first refused rows are listed",
         {{.account = "Cash", .refused = manyRefused}},
         "Cash: 0 rows written, 0 duplicates skipped, 12 rows refused\n    Line 2: No date\n"
         "    Line 3: No date\n    Line 4: No date\n    Line 5: No date\n    Line 6: No date\n"
         "    Line 7: No date\n    Line 8: No date\n    Line 9: No date\n    Line 10: No date\n"
         "    Line 11: No date\n    and 2 others"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(importSummaryText(c.accounts), c.text) << c.name;
    }
}

} // namespace
