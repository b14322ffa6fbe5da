// SPDX-License-Identifier: GPL-3.0-or-later
// QIF files: the fields of bank and cash transactions, splits, cleared marks and broken records.

#include "import/qif_reader.h"

#include "expected_rows.h"
#include "import/import_file.h"
#include "sample_files.h"

#include <gtest/gtest.h>

namespace {

TEST(QifReaderTest, ReadsSplitsAndClearedMarks) {
    const ImportedFile file = readImportFile(sampleBytes("household.qif"));
    EXPECT_EQ(file.format, ImportFormat::qif);
    EXPECT_EQ(file.accountTypeHint, "checking");
    EXPECT_TRUE(file.errors.empty());
    const std::string bothSplits = "Utilities:Water; Utilities:Power";
    expectRows(
        file,
        {
            {2, "2024-01-02", "Hillcrest Market", -8430, "Weekly shop", {}, "Groceries", {}, true},
            {9, "2024-01-05", "City Utilities", -12000, {}, "1043", bothSplits, {}, true},
            {20, "2024-01-20", "Tallis Engineering", 150000, {}, {}, "Salary", {}, false},
            {26,
             "2024-01-22",
             "City Utilities",
             -1500,
             {},
             {},
             bothSplits,
             {"The split amounts add up to -16.00, not the total -15.00"},
             false},
        });
}

TEST(QifReaderTest, GivesEachBrokenRecordItsReasonAndSkipsOtherAccountTypes) {
    const ImportedFile file = readImportFile(sampleBytes("broken.qif"));
    EXPECT_EQ(file.errors,
              (std::vector<std::string>{
                  "Line 12: !Type:Invst is skipped; only bank and cash accounts are read"}));
    expectRows(file,
               {
                   {2, {}, "Nobody", -1000, {}, {}, {}, {"Unreadable date: 13/45/2024"}},
                   {6, "2024-02-03", "Somebody", {}, {}, {}, {}, {"Not an amount: ten dollars"}},
                   {10, {}, "No date or amount", {}, {}, {}, {}, {"No date", "No amount"}},
               });
}

TEST(QifReaderTest, ReadsTheVariantsProgramsWrite) {
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> hint;
        std::vector<ExpectedRow> rows;
    };
    const Case cases[] = {
        {"a cash account with CRLF lines",
         "!Type:Cash\r\nD3/1/2024\r\nT-2.50\r\nPKiosk\r\nCc\r\n^\r\n",
         "cash",
         {{2, "2024-03-01", "Kiosk", -250, {}, {}, {}, {}, true}}},
        {"day-first dates and decimal commas",
         "!Type:Bank\nD25.12.2023\nT-1.234,50\nPMarkt\n^\nD02.01.2024\nT10,00\n^\n",
         "checking",
         {{2, "2023-12-25", "Markt", -123450, {}, {}, {}, {}},
          {6, "2024-01-02", {}, 1000, {}, {}, {}, {}}}},
        {"splits without a total",
         "!Type:Bank\nD01/10/2024\nPShop\nSFood\n$-3.00\nSHome\n$-4.25\n^\n",
         "checking",
         {{2, "2024-01-10", "Shop", -725, {}, {}, "Food; Home", {}}}},
        {"splits under an empty total line",
         "!Type:Bank\nD01/10/2024\nT\nSFood\n$-3.00\nSHome\n$-4.25\n^\n",
         "checking",
         {{2, "2024-01-10", {}, -725, {}, {}, "Food; Home", {}}}},
        {"an unreadable split amount",
         "!Type:Bank\nD01/10/2024\nT-3.00\nSFood\n$three\n^\n",
         "checking",
         {{2, "2024-01-10", {}, -300, {}, {}, "Food", {"Not a split amount: three"}}}},
        {"an account list and categories skipped, no final ^",
         "!Account\nNChecking\nTBank\n^\n!Type:Cat\nNFood\n^\n!Type:Bank\nD01/11/2024\nT1\n",
         "checking",
         {{9, "2024-01-11", {}, 100, {}, {}, {}, {}}}},
        {"reconciled and uncleared marks, no type line",
         "D01/12/2024\nT1\nCR\n^\nD01/13/2024\nT2\nC\n^\n",
         {},
         {{1, "2024-01-12", {}, 100, {}, {}, {}, {}, true},
          {5, "2024-01-13", {}, 200, {}, {}, {}, {}, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportedFile file = readQif(c.text, detectQifSettings(c.text));
        EXPECT_EQ(file.accountTypeHint, c.hint);
        EXPECT_TRUE(file.errors.empty());
        expectRows(file, c.rows);
    }
}

TEST(QifReaderTest, AChosenDateOrderOverridesTheDetectedOne) {
    const std::string text = "!Type:Bank\nD03/04/2024\nT1.00\n^\n";
    EXPECT_EQ(readQif(text, detectQifSettings(text)).rows.at(0).date, "2024-03-04");
    EXPECT_EQ(readQif(text, {DateOrder::dayMonthYear, DecimalMark::dot}).rows.at(0).date,
              "2024-04-03");
}

} // namespace
