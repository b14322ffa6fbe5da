// SPDX-License-Identifier: GPL-3.0-or-later
// QIF files: the fields of bank and cash transactions, splits, cleared marks and broken records.

#include "import/qif_reader.h"

#include "expected_rows.h"
#include "import/import_file.h"
#include "sample_files.h"

#include <gtest/gtest.h>

namespace {

// QIF text goes through the reader here, and the rows, type hints and errors that come out are
// compared with values written by hand. Some tests call readImportFile, which also has to
// recognise the format; others call readQif with settings, taken from detectQifSettings unless a
// test chooses its own. An expected row starts with the line its record begins on, and amounts are
// in cents. Trouble inside a record is reported on its row, while a skipped section is reported in
// the file's errors.
TEST(QifReaderTest, ReadsSplitsAndClearedMarks) {
    const ImportedFile file = readImportFile(sampleBytes("household.qif"));
    EXPECT_EQ(file.format, ImportFormat::qif);
    EXPECT_EQ(file.accounts.at(0).typeHint, "checking");
    EXPECT_TRUE(file.errors.empty());
    // Split categories are joined with "; " in the order they stand, and two of the records below
    // share this text.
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
    // A skipped section gives one error for the file, with the line of its header, and adds no
    // rows.
    EXPECT_EQ(file.errors,
              (std::vector<std::string>{
                  "Line 12: !Type:Invst is skipped; only bank, cash and credit card accounts "
                  "are read"}));
    // A bad field costs the record that field alone: the first row keeps its payee and amount
    // though 13/45/2024 fits no date order. A record can have several reasons, the one for the
    // date before the one for the amount.
    expectRows(file,
               {
                   {2, {}, "Nobody", -1000, {}, {}, {}, {"Unreadable date: 13/45/2024"}},
                   {6, "2024-02-03", "Somebody", {}, {}, {}, {}, {"Not an amount: ten dollars"}},
                   {10, {}, "No date or amount", {}, {}, {}, {}, {"No date", "No amount"}},
               });
}

// Without a usable total, the splits supply it: -3.00 and -4.25 give -725 cents, whether the T
// line is absent or empty. With an unreadable split the stated total of -300 stands, and the split
// is the one error reported, with no second one about the sum.
TEST(QifReaderTest, ReadsTheVariantsProgramsWrite) {
    struct Case {
        const char* name;
        std::string text;
        // Stays empty when the text has no type line, as in the last case.
        std::optional<std::string> hint;
        std::vector<ExpectedRow> rows;
    };
    // In the day-first case 25 can't be a month, which settles the order for the whole text, so
    // 02.01.2024 is the 2nd of January. The case without a final ^ must still yield its record
    // when the text ends. Of the cleared marks, "c" and "R" set the flag and a bare C line
    // doesn't.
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
        // Names the case in failures raised inside expectRows too, where c isn't in view.
        SCOPED_TRACE(c.name);
        const ImportedFile file = readQif(c.text, detectQifSettings(c.text));
        EXPECT_EQ(file.accounts.at(0).typeHint, c.hint);
        EXPECT_TRUE(file.errors.empty());
        expectRows(file, c.rows);
    }
}

TEST(QifReaderTest, AChosenDateOrderOverridesTheDetectedOne) {
    // Both 03 and 04 can be a month, so the text can't settle the order: detection reads the 4th
    // of March, the chosen order the 3rd of April.
    const std::string text = "!Type:Bank\nD03/04/2024\nT1.00\n^\n";
    const ImportedFile detected = readQif(text, detectQifSettings(text));
    const ImportedFile chosen = readQif(text, {DateOrder::dayMonthYear, DecimalMark::dot});
    EXPECT_EQ(onlyRows(detected).at(0).date, "2024-03-04");
    EXPECT_EQ(onlyRows(chosen).at(0).date, "2024-04-03");
}

// A D line after the first S line belongs to the split. If the last D line won, this row would be
// dated 2020-03-01 and not 2020-02-10. The two splits of -50.00 add up to the total, so no error
// is expected.
TEST(QifReaderTest, SplitLinesNeverChangeTheTransactionsDate) {
    const std::string text = "!Type:Bank\nD2/10'2020\nT-100.00\nPAmazon.com\nSFood\nD1/10'2020\n"
                             "E50%\n$-50.00\nSCar\nD3/1'2020\n$-50.00\n^\n";
    expectRows(readQif(text, detectQifSettings(text)),
               {{2, "2020-02-10", "Amazon.com", -10000, {}, {}, "Food; Car", {}}});
}

TEST(QifReaderTest, EachAccountSectionBecomesAListOfItsOwn) {
    // As Quicken exports several accounts: the account list under AutoSwitch, then each account's
    // name before its sections; a name that comes again continues its list.
    const std::string text =
        "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\nNVisa\nTCCard\n^\n"
        "!Clear:AutoSwitch\n"
        "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/10/06\nT-1.00\nPShop\n^\n"
        "!Account\nNVisa\nTCCard\n^\n!Type:CCard\nD1/11/06\nT-2.00\n^\n"
        "!Account\nNPortfolio\nTInvst\n^\n!Type:Invst\nD1/12/06\nNBuy\n^\n"
        "!Account\nNPurse\nTCash\n^\n!Type:Cash\nD1/13/06\nT-4.00\n^\n"
        "!Account\nNChecking\nTBank\n^\n!Type:Bank\nD1/14/06\nT5.00\n^\n";
    const ImportedFile file = readQif(text, detectQifSettings(text));
    EXPECT_EQ(file.errors, (std::vector<std::string>{
                               "Line 31: !Type:Invst is skipped; only bank, cash and credit card "
                               "accounts are read"}));
    struct Expected {
        std::string name;
        std::string type;
        std::vector<std::string> dates;
    };
    // Checking comes once, with the dates of both its sections. Portfolio is left out because its
    // one section is of a skipped type.
    const std::vector<Expected> expected = {{"Checking", "checking", {"2006-01-10", "2006-01-14"}},
                                            {"Visa", "credit card", {"2006-01-11"}},
                                            {"Purse", "cash", {"2006-01-13"}}};
    // Has to stop the test on a mismatch, since the loop indexes both lists by the same number.
    ASSERT_EQ(file.accounts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(file.accounts[i].name, expected[i].name);
        EXPECT_EQ(file.accounts[i].typeHint, expected[i].type);
        std::vector<std::string> dates;
        for (const auto& row : file.accounts[i].rows) {
            // A row without a date becomes "none", so it shows up as a difference and isn't
            // dropped.
            dates.push_back(row.date.value_or("none"));
        }
        EXPECT_EQ(dates, expected[i].dates) << expected[i].name;
    }
}

TEST(QifReaderTest, ReadsQuickensYearFormsAndFlagsAmbiguousDates) {
    struct Case {
        std::string text;
        std::vector<std::string> dates;
        bool ambiguous;
    };
    // The years ' 0, 98 and '99 become 2000, 1998 and 1999. In the first case the 31s can't be
    // months, so the order is certain. In the second no part is above 12, so the dates are read
    // month first and the file is flagged. The third starts with a comment line, which mustn't
    // keep the format from being recognised.
    const Case cases[] = {
        {"!Type:Bank\nD8/31' 0\nT-1\n^\nD1/ 5/98\nT-1\n^\nD12/31'99\nT-1\n^\n",
         {"2000-08-31", "1998-01-05", "1999-12-31"},
         false},
        {"!Type:Bank\nD10/11/2026\nT-1\n^\nD03/04/2026\nT-1\n^\n",
         {"2026-10-11", "2026-03-04"},
         true},
        {"### a comment first\n!Type:Bank\nD2022-09-23\nT-184.8\n^\n", {"2022-09-23"}, false},
    };
    for (const auto& c : cases) {
        const ImportedFile file = readImportFile(c.text);
        EXPECT_EQ(file.format, ImportFormat::qif) << c.text;
        EXPECT_EQ(file.errors, std::vector<std::string>{}) << c.text;
        std::vector<std::string> dates;
        for (const auto& row : onlyRows(file)) {
            dates.push_back(row.date.value_or("none"));
        }
        EXPECT_EQ(dates, c.dates) << c.text;
        EXPECT_EQ(file.dateOrderAmbiguous, c.ambiguous) << c.text;
    }
}

} // namespace
