// OFX statements in both generations of the format, read through libofx.

#include "expected_rows.h"
#include "import/import_file.h"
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
