// SPDX-License-Identifier: GPL-3.0-or-later
// CSV files: records, the detection of their settings, the column mapping and the rows read.

#include "import/csv_reader.h"

#include "expected_rows.h"
#include "import/csv_records.h"
#include "import/import_file.h"
#include "sample_files.h"

#include <gtest/gtest.h>

namespace {

using Fields = std::vector<std::string>;

std::vector<Fields> fieldsOf(const std::vector<CsvRecord>& records) {
    std::vector<Fields> fields;
    for (const auto& record : records) {
        fields.push_back(record.fields);
    }
    return fields;
}

TEST(CsvRecordsTest, SplitsRecordsAsRfc4180Says) {
    struct Case {
        const char* name;
        std::string text;
        char delimiter;
        std::vector<Fields> expected;
    };
    const Case cases[] = {
        {"plain lines", "a,b\nc,d\n", ',', {{"a", "b"}, {"c", "d"}}},
        {"CRLF and no final line end", "a,b\r\nc,d", ',', {{"a", "b"}, {"c", "d"}}},
        {"empty fields", ",b,\n", ',', {{"", "b", ""}}},
        {"quoted delimiter", "\"a,b\",c\n", ',', {{"a,b", "c"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", ',', {{"say \"hi\"", "x"}}},
        {"line break in quotes",
         "\"one\r\ntwo\",x\r\ny,z\r\n",
         ',',
         {{"one\r\ntwo", "x"}, {"y", "z"}}},
        {"blank lines skipped", "a;b\n\n  \nc;d\n", ';', {{"a", "b"}, {"c", "d"}}},
        {"tab delimiter", "a\tb,c\n", '\t', {{"a", "b,c"}}},
        {"quote inside an unquoted field", "5\" pipe,x\n", ',', {{"5\" pipe", "x"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fieldsOf(parseCsvRecords(c.text, c.delimiter)), c.expected) << c.name;
    }
}

TEST(CsvRecordsTest, CountsLinesAndReportsAQuoteNeverClosed) {
    const auto records = parseCsvRecords("h1,h2\n\"two\nlines\",x\n\n\"open,y\nz\n", ',');
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].line, 1);
    EXPECT_EQ(records[1].line, 2);
    EXPECT_EQ(records[2].line, 5);
    EXPECT_FALSE(records[1].error);
    EXPECT_EQ(records[2].error, "A quote opened on line 5 is never closed");
}

TEST(CsvRecordsTest, DetectsTheDelimiter) {
    struct Case {
        const char* name;
        std::string text;
        char expected;
    };
    const Case cases[] = {
        {"commas", "date,payee,amount\n2024-01-01,A,-1.00\n", ','},
        {"semicolons with decimal commas",
         "date;payee;amount\n01.01.2024;A;-1,00\n02.01.2024;B;2,50\n", ';'},
        {"tabs", "date\tpayee\tamount\n2024-01-01\tA, B and C\t-1.00\n", '\t'},
        {"quoted semicolons in a comma file", "\"a;b\",c\n\"d;e\",f\n", ','},
        {"one column", "only\nvalues\n", ','},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectCsvDelimiter(c.text), c.expected) << c.name;
    }
}

TEST(CsvMappingTest, GuessesColumnsFromHeaderWords) {
    struct Case {
        Fields header;
        CsvColumnMapping expected;
    };
    const Case cases[] = {
        {{"Date", "Payee", "Amount", "Memo", "Category", "Check #"},
         {.date = 0, .payee = 1, .amount = 2, .memo = 3, .checkNumber = 5, .category = 4}},
        {{"Posting Date", "Description", "Debit", "Credit"},
         {.date = 0, .payee = 1, .payment = 2, .deposit = 3}},
        {{" buchungstag ", "Empfänger", "Verwendungszweck", "BETRAG"},
         {.date = 0, .payee = 1, .amount = 3, .memo = 2}},
        {{"Money Out", "Money In", "Transaction Date", "Num"},
         {.date = 2, .payment = 0, .deposit = 1, .checkNumber = 3}},
        {{"id", "when", "what"}, {}},
        // The first column of a name wins; a later one of the same name is left free.
        {{"Date", "Value Date", "Name", "Amount"}, {.date = 0, .payee = 2, .amount = 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(guessCsvColumnMapping(c.header), c.expected) << c.header.front();
    }
}

TEST(CsvSettingsTest, DetectsTheSettingsOfEachSample) {
    struct Case {
        const char* file;
        CsvSettings expected;
    };
    const Case cases[] = {
        {"pellmoor_export.csv",
         {';',
          DecimalMark::comma,
          DateOrder::dayMonthYear,
          true,
          {.date = 0, .payee = 1, .amount = 3, .memo = 2}}},
        {"harrowgate_export.csv",
         {',',
          DecimalMark::dot,
          DateOrder::yearMonthDay,
          true,
          {.date = 0, .payee = 1, .payment = 3, .deposit = 4, .checkNumber = 2, .category = 5}}},
        {"windows1252.csv",
         {';',
          DecimalMark::comma,
          DateOrder::dayMonthYear,
          true,
          {.date = 0, .payee = 1, .amount = 2}}},
    };
    for (const auto& c : cases) {
        const std::string bytes = sampleBytes(c.file);
        EXPECT_EQ(detectCsvSettings(decodeToUtf8(bytes, detectTextEncoding(bytes))), c.expected)
            << c.file;
    }
}

TEST(CsvSettingsTest, ReadsAFileWithoutHeaderByWhatItsValuesLookLike) {
    const std::string text = "12/30/2023,Corner Grocery,-4.20,weekly\n"
                             "12/31/2023,Lakeview Rentals,-1250.00,\n";
    const CsvSettings settings = detectCsvSettings(text);
    EXPECT_FALSE(settings.hasHeader);
    EXPECT_EQ(settings.dateOrder, DateOrder::monthDayYear);
    EXPECT_EQ(settings.columns, (CsvColumnMapping{.date = 0, .payee = 1, .amount = 2}));
    EXPECT_EQ(readCsv(text, settings).rows.size(), 2u);
}

TEST(CsvSettingsTest, FilesOfOneShapeShareTheirKey) {
    const CsvSettings settings = detectCsvSettings("Date;Payee;Amount\n01.02.2024;A;1,00\n");
    const std::string january = "Date;Payee;Amount\n01.01.2024;A;-1,00\n";
    const std::string february = " date ; PAYEE;amount\r\n01.02.2024;B;-2,00\n";
    EXPECT_EQ(csvFileShape(january, settings), "semicolon:date;payee;amount");
    EXPECT_EQ(csvFileShape(january, settings), csvFileShape(february, settings));
    EXPECT_NE(csvFileShape("Date;Payee;Amount;Memo\n", settings), csvFileShape(january, settings));

    CsvSettings headerless = settings;
    headerless.hasHeader = false;
    EXPECT_EQ(csvFileShape("01.01.2024;A;-1,00\n", headerless), "semicolon:3 columns");
}

TEST(CsvSettingsTest, SettingsSurviveTheirStoredTextAndForeignTextIsRefused) {
    const CsvSettings settings{'\t',
                               DecimalMark::comma,
                               DateOrder::yearMonthDay,
                               false,
                               {.date = 2, .payee = 0, .payment = 4, .deposit = 5}};
    EXPECT_EQ(csvSettingsFromJson(csvSettingsToJson(settings)), settings);
    for (
        const char* text :
        {"", "[]", "{}", "not json",
         R"({"delimiter":";;","decimal_mark":"dot","date_order":"ymd","has_header":true,"columns":{}})",
         R"({"delimiter":";","decimal_mark":"point","date_order":"ymd","has_header":true,"columns":{}})"}) {
        EXPECT_EQ(csvSettingsFromJson(text), std::nullopt) << text;
    }
}

TEST(CsvReaderTest, ReadsSemicolonsWithDecimalCommas) {
    const ImportedFile file = readImportFile(sampleBytes("pellmoor_export.csv"));
    EXPECT_EQ(file.format, ImportFormat::csv);
    EXPECT_EQ(file.encoding, TextEncoding::utf8);
    EXPECT_TRUE(file.errors.empty());
    expectRows(file,
               {
                   {2, "2024-01-02", "Bäckerei Lind", -480, "Brötchen", {}, {}, {}},
                   {3, "2024-01-15", "Tallis Engineering", 248055, "Gehalt Januar", {}, {}, {}},
                   {4, "2024-01-31", "Wohnbau Süd; Miete", -125000, "Miete", {}, {}, {}},
               });
}

TEST(CsvReaderTest, ReadsPaymentAndDepositColumnsAndQuotedLineBreaks) {
    const ImportedFile file = readImportFile(sampleBytes("harrowgate_export.csv"));
    expectRows(file,
               {
                   {2, "2024-02-01", "Corner Grocery, Main St", -4217, {}, {}, "Groceries", {}},
                   {3, "2024-02-03", "Lakeview Rentals", -125000, {}, "1044", "Rent", {}},
                   {4, "2024-02-05", "Refund\r\n(two lines)", 1200, {}, {}, {}, {}},
               });
}

TEST(CsvReaderTest, ReadsAWindows1252File) {
    const ImportedFile file = readImportFile(sampleBytes("windows1252.csv"));
    EXPECT_EQ(file.encoding, TextEncoding::windows1252);
    expectRows(file, {{2,
                       "2024-01-03",
                       "Caf\xC3\xA9 \xC3\x89mile \xE2\x80\x93 \xE2\x82\xAC"
                       "uro snacks",
                       -750,
                       {},
                       {},
                       {},
                       {}}});
}

TEST(CsvReaderTest, AChosenEncodingOverridesTheDetectedOne) {
    const ImportedFile file =
        readImportFile(sampleBytes("windows1252.csv"), {.encoding = TextEncoding::latin1});
    EXPECT_EQ(file.encoding, TextEncoding::latin1);
    ASSERT_EQ(file.rows.size(), 1u);
    EXPECT_EQ(file.rows[0].payee, "Caf\xC3\xA9 \xC3\x89mile \xC2\x96 \xC2\x80"
                                  "uro snacks");
}

TEST(CsvReaderTest, GivesEachBrokenRowItsReason) {
    const ImportedFile file = readImportFile(sampleBytes("broken.csv"));
    expectRows(file,
               {
                   {2, {}, "Impossible Day", -100, {}, {}, {}, {"Unreadable date: 2024-13-40"}},
                   {3, "2024-03-02", "Not Money", {}, {}, {}, {}, {"Not an amount: twelve"}},
                   {4, "2024-03-03", {}, {}, {}, {}, {}, {"No amount"}},
                   {5,
                    "2024-03-04",
                    "Open quote,-5.00",
                    {},
                    {},
                    {},
                    {},
                    {"A quote opened on line 5 is never closed", "No amount"}},
               });
}

TEST(CsvReaderTest, RowsNeedTheirColumnsAndSplitAmountsOneSide) {
    CsvSettings settings{',',
                         DecimalMark::dot,
                         DateOrder::yearMonthDay,
                         true,
                         {.date = 0, .payment = 1, .deposit = 2}};
    const std::string text = "Date,Out,In\n"
                             "2024-01-01,-5.00,\n" // a payment written with its minus
                             "2024-01-02,5.00,3.00\n"
                             "2024-01-03,0.00,\n"
                             "2024-01-04,,\n"
                             "2024-01-05\n"; // a short line lacks the columns
    expectRows(readCsv(text, settings),
               {
                   {2, "2024-01-01", {}, -500, {}, {}, {}, {}},
                   {3, "2024-01-02", {}, {}, {}, {}, {}, {"Both a payment and a deposit"}},
                   {4, "2024-01-03", {}, 0, {}, {}, {}, {}},
                   {5, "2024-01-04", {}, {}, {}, {}, {}, {"No amount"}},
                   {6, "2024-01-05", {}, {}, {}, {}, {}, {"No amount"}},
               });

    settings.columns = {.payee = 1};
    const ImportedFile unmapped = readCsv(text, settings);
    EXPECT_EQ(unmapped.errors, (std::vector<std::string>{"No column is chosen for the date",
                                                         "No column is chosen for the amount"}));
    EXPECT_EQ(unmapped.rows.front().errors, (std::vector<std::string>{"No date", "No amount"}));
}

} // namespace
