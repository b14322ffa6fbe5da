// SPDX-License-Identifier: GPL-3.0-or-later
// OFX statements in both generations of the format, read through libofx.

#include "expected_rows.h"
#include "import/import_file.h"
#include "import/ofx_posted_dates.h"
#include "sample_files.h"
#include "time_zone_scope.h"

#include <gtest/gtest.h>

namespace {

TEST(OfxReaderTest, ReadsTheStatementsOfBothGenerations) {
    struct Case {
        const char* file;
        std::optional<std::string> hint;
        std::vector<ExpectedRow> rows;
    };
    const Case cases[] = {
        {"harrowgate_statement.ofx",
         "checking",
         {
             {1,
              "2024-01-03",
              "Corner Grocery",
              -4217,
              "Card 4411",
              {},
              {},
              {},
              false,
              "HSB-2024-0001"},
             {2,
              "2024-01-09",
              "Lakeview Rentals",
              -125000,
              {},
              "1042",
              {},
              {},
              false,
              "HSB-2024-0002"},
             {3,
              "2024-01-15",
              "Tallis Engineering Payroll",
              248055,
              {},
              {},
              {},
              {},
              false,
              "HSB-2024-0003"},
         }},
        {"pellmoor_statement.ofx",
         "savings",
         {
             {1, "2024-02-02", "Transfer from checking", 50000, {}, {}, {}, {}, false, "PCU9001"},
             {2, "2024-02-29", "Dividend", 107, "February dividend", {}, {}, {}, false, "PCU9002"},
         }},
    };
    // The bank's dates are the same wherever the program runs.
    for (const char* zone : {"UTC0", "<-12>12", "<+14>-14"}) {
        const TimeZoneScope scope(zone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " in " + zone);
            const ImportedFile file = readImportFile(sampleBytes(c.file));
            EXPECT_EQ(file.format, ImportFormat::ofx);
            EXPECT_EQ(file.accountTypeHint, c.hint);
            EXPECT_TRUE(file.errors.empty());
            expectRows(file, c.rows);
        }
    }
}

TEST(OfxReaderTest, PostingTimesInAnyZoneKeepTheBanksCalendarDate) {
    // Evening times west of UTC and early morning times east of it, found by their FITID or, where
    // the bank wrote one FITID twice, by their place; libofx alone moved each of them to the
    // neighbouring UTC day.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"brackenfield_zoned.ofx", {"2026-12-15", "2026-12-16", "2026-12-18", "2026-12-19"}},
        {"corriemoor_zoned.ofx", {"2026-12-31", "2027-01-01"}},
    };
    for (const char* zone : {"UTC0", "<-12>12", "<+14>-14"}) {
        const TimeZoneScope scope(zone);
        for (const auto& [sample, dates] : cases) {
            SCOPED_TRACE(std::string(sample) + " in " + zone);
            const ImportedFile file = readImportFile(sampleBytes(sample));
            EXPECT_EQ(file.errors, std::vector<std::string>{});
            std::vector<std::string> read;
            for (const auto& row : file.rows) {
                read.push_back(row.date.value_or("none"));
            }
            EXPECT_EQ(read, dates);
        }
    }
}

TEST(OfxReaderTest, PostedDatesAreReadFromTheTextOfEachTransaction) {
    using Dates = std::vector<OfxPostedDate>;
    const std::pair<std::string, Dates> cases[] = {
        {"<STMTTRN>\r\n<DTPOSTED>20261215200000[-5:EST]\r\n<FITID> A-1 \r\n</STMTTRN>"
         "<STMTTRN><DTPOSTED>20240229<TRNAMT>1.00</STMTTRN>",
         {{"A-1", "2026-12-15"}, {{}, "2024-02-29"}}},
        {"<STMTTRN><FITID>X</FITID><DTPOSTED>20270101003000[+10:AEST]</DTPOSTED></STMTTRN>",
         {{"X", "2027-01-01"}}},
        // SGML may leave STMTTRN open: the next one ends it.
        {"<STMTTRN>\n<DTPOSTED>20230230\n<STMTTRN>\n<DTPOSTED>2023\n<STMTTRN>\n<FITID>B",
         {{{}, {}}, {{}, {}}, {"B", {}}}},
        // A statement's own dates are not a transaction's.
        {"<DTSTART>20240101<STMTTRNRS><DTPOSTED>20240102</STMTTRNRS>", {}},
    };
    for (const auto& [text, dates] : cases) {
        const Dates read = ofxPostedDates(text);
        ASSERT_EQ(read.size(), dates.size()) << text;
        for (std::size_t i = 0; i < dates.size(); ++i) {
            EXPECT_EQ(read[i].bankTransactionId, dates[i].bankTransactionId) << text;
            EXPECT_EQ(read[i].date, dates[i].date) << text;
        }
    }
}

TEST(OfxReaderTest, AmountsAreExactToTheCentOrRefused) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0.29", 29},
        {"-1.15", -115},
        {"4503599627.37", 450359962737},
        {"99999999999.99", 9999999999999},
        {"-99999999999.99", -9999999999999},
        {"100000000000.00", {}},
    };
    const std::string sample = sampleBytes("harrowgate_statement.ofx");
    for (const auto& [amount, cents] : cases) {
        std::string bytes = sample;
        bytes.replace(bytes.find("-42.17"), 6, amount);
        const ImportedFile file = readImportFile(bytes);
        ASSERT_FALSE(file.rows.empty());
        EXPECT_EQ(file.rows[0].amountCents, cents) << amount;
        EXPECT_EQ(file.rows[0].isReadable(), cents.has_value()) << amount;
    }
}

TEST(OfxReaderTest, FollowsTheDeclaredWindows1252CharacterSet) {
    std::string bytes = sampleBytes("harrowgate_statement.ofx");
    ASSERT_NE(bytes.find("CHARSET:1252"), std::string::npos);
    bytes.replace(bytes.find("Corner Grocery"), 14, "Caf\xE9 \x80 Grocery");
    const ImportedFile file = readImportFile(bytes);
    ASSERT_FALSE(file.rows.empty());
    EXPECT_EQ(file.rows[0].payee, "Caf\xC3\xA9 \xE2\x82\xAC Grocery");
}

TEST(OfxReaderTest, ABrokenOrForeignFileGivesAFileErrorAndNoRows) {
    for (const std::string& bytes :
         {sampleBytes("broken.ofx"), std::string("OFXHEADER:100\n\nnothing of a statement\n"),
          std::string()}) {
        const ImportedFile file = readImportFile(bytes, {.format = ImportFormat::ofx});
        EXPECT_TRUE(file.rows.empty()) << bytes;
        EXPECT_FALSE(file.errors.empty()) << bytes;
    }
}

TEST(ImportFileTest, DetectsTheFormatFromTheContent) {
    struct Case {
        std::string bytes;
        ImportFormat expected;
    };
    const Case cases[] = {
        {"OFXHEADER:100\nDATA:OFXSGML\n", ImportFormat::ofx},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\"?>\n<OFX>",
         ImportFormat::ofx},
        {"\n  !Type:Bank\nD1/1/24\n", ImportFormat::qif},
        {"\xEF\xBB\xBF!Type:Cash\n", ImportFormat::qif},
        {"Date,Payee,Amount\n", ImportFormat::csv},
        {"", ImportFormat::csv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectImportFormat(c.bytes), c.expected) << c.bytes;
    }
}

} // namespace
