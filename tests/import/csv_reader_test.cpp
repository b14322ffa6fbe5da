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

// Reduces the records to their bare fields, so that the splitting table can compare plain nested
// lists. The line and the error of a record are dropped here; the test on line counting checks
// those two.
std::vector<Fields> fieldsOf(const std::vector<CsvRecord>& records) {
    std::vector<Fields> fields;
    for (const auto& record : records) {
        fields.push_back(record.fields);
    }
    return fields;
}

// The delimiter is handed in rather than detected, so a failure here points at the splitting
// alone.
TEST(CsvRecordsTest, SplitsRecordsAsRfc4180Says) {
    struct Case {
        const char* name;
        std::string text;
        char delimiter;
        std::vector<Fields> expected;
    };
    // A comma at the end of a line opens one more empty field, so the third case has three fields
    // and not two. A line break inside quotes stays in the value as its own two characters,
    // carriage return and line feed. The quote in 5" pipe is ordinary text because it does not
    // stand at the start of the field. Lines that are empty or hold only spaces give no record at
    // all, not a record with one empty field.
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
    // A quote that spans lines but is closed is no error, so the error of this record must be
    // unset.
    EXPECT_FALSE(records[1].error);
    EXPECT_EQ(records[2].error, "A quote opened on line 5 is never closed");
}

TEST(CsvRecordsTest, DetectsTheDelimiter) {
    struct Case {
        const char* name;
        std::string text;
        char expected;
    };
    // Counting characters would not be enough here. In the quoted case each line holds one
    // semicolon and one comma, and only the comma stands outside the quotes. The semicolon and tab
    // cases carry commas inside their amounts or payees. A single column has nothing to separate
    // and is expected to give the comma.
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

// The guess sees the header alone, without a data row. The whole mapping is compared, so a field
// left out of an expected value must come back unset, and a column claimed by mistake fails the
// case as surely as one that was missed.
TEST(CsvMappingTest, GuessesColumnsFromHeaderWords) {
    struct Case {
        Fields header;
        CsvColumnMapping expected;
    };
    // Positions count from zero. Letter case and outer spaces do not matter, as " buchungstag "
    // and "BETRAG" show. Among Gross, Fee and Net the amount is Net, at 4, and Saldo is left free.
    // Where Amount and Credit stand together, only the amount is taken. The last case holds words
    // close to known ones that must map to nothing. Literals are split after some escapes because
    // a hex escape would take a following b or d as a further digit.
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
        // The names bank exports use, in their languages, with currencies and odd spacing.
        {{"Transaction Date", "Transaction Description", "Debit Amount", "Credit Amount"},
         {.date = 0, .payee = 1, .payment = 2, .deposit = 3}},
        {{"Date", "Name", "Gross", "Fee", "Net"}, {.date = 0, .payee = 1, .amount = 4}},
        {{"Buchung", "Auftraggeber/Empf\xC3\xA4nger", "Verwendungszweck", "Saldo", "Betrag (EUR)"},
         {.date = 0, .payee = 1, .amount = 4, .memo = 2}},
        {{"Datum", "Text", "Betrag in CHF"}, {.date = 0, .payee = 1, .amount = 2}},
        {{"Datum", "Naam / Omschrijving", "Af Bij", "Bedrag (EUR)", "Mededelingen"},
         {.date = 0, .payee = 1, .amount = 3, .memo = 4, .direction = 2}},
        {{"Transactiedatum", "CreditDebet", "Bedrag", "Tegenrekeninghouder", "Omschrijving"},
         {.date = 0, .payee = 3, .amount = 2, .memo = 4, .direction = 1}},
        {{"Date op\xC3\xA9ration", "Libell\xC3\xA9",
          "D\xC3\xA9"
          "bit",
          "Cr\xC3\xA9"
          "dit",
          "Remarque"},
         {.date = 0, .payee = 1, .payment = 2, .deposit = 3, .memo = 4}},
        {{"Fecha", "Concepto", "Importe", "Saldo"}, {.date = 0, .payee = 1, .amount = 2}},
        {{"Date", "Amount", "Credit"}, {.date = 0, .amount = 1}},
        {{"Account", "Kontonummer/IBAN", "Lastschrift Ursprungsbetrag", "Number"}, {}},
    };
    for (const auto& c : cases) {
        // The first header word labels a failing case, so a case needs at least one column:
        // front() on an empty vector is undefined.
        EXPECT_EQ(guessCsvColumnMapping(c.header), c.expected) << c.header.front();
    }
}

TEST(CsvSettingsTest, DetectsTheSettingsOfEachSample) {
    struct Case {
        const char* file;
        CsvSettings expected;
    };
    // The values stand by position: delimiter, decimal mark, date order, whether there is a
    // header, then the columns. The start line comes after them and is left at its default. In the
    // second sample the money is split over columns 3 and 4, so the amount stays unset there.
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
        // Settings are detected on UTF-8 text, so the bytes are decoded first, with the encoding
        // found in those same bytes. The Windows-1252 sample needs this step.
        const std::string bytes = sampleBytes(c.file);
        EXPECT_EQ(detectCsvSettings(decodeToUtf8(bytes, detectTextEncoding(bytes))), c.expected)
            << c.file;
    }
}

TEST(CsvSettingsTest, FindsTheTableBelowTheAccountDetails) {
    struct Case {
        const char* name;
        std::string text;
        int startLine;
        bool hasHeader;
        CsvColumnMapping columns;
    };
    const Case cases[] = {
        {"details of varying width, then the header",
         "Umsatzanzeige;Datei erstellt am: 28.12.2018 16:57\n;Letztes Update: aktuell\n\n"
         "IBAN;DE12 3456\nZeitraum;28.12.2017 - 28.12.2018\nSaldo;150,00;EUR\n\n"
         "Buchung;Wertstellungsdatum;Auftraggeber/Empf\xC3\xA4nger;Buchungstext;Verwendungszweck;"
         "Saldo;W\xC3\xA4hrung;Betrag;W\xC3\xA4hrung\n"
         "28.12.2018;28.12.2018;PayDude;Lastschrift;Blumen;150,00;EUR;-5,50;EUR\n"
         "27.12.2018;27.12.2018;Karl;Gutschrift;Miete;155,50;EUR;50,00;EUR\n",
         8,
         true,
         {.date = 0, .payee = 2, .amount = 7, .memo = 4}},
        {"a title as wide as the table",
         "BANK EXPORT;;;;\nRekening;Datum;CreditDebet;Bedrag;Omschrijving\n"
         "\"NL99\";\"21-06-2019\";\"D\";\"827,75\";\"Rent\"\n"
         "\"NL99\";\"22-06-2019\";\"C\";\"2500\";\"Pay\"\n",
         2,
         true,
         {.date = 1, .payee = 4, .amount = 3, .direction = 2}},
        {"details above a table without header",
         "Account: 123\nPeriod: January\n01/02/2024,Shop A,-1.00\n01/03/2024,Shop B,-2.00\n",
         3,
         false,
         {.date = 0, .payee = 1, .amount = 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvSettings settings = detectCsvSettings(c.text);
        EXPECT_EQ(settings.startLine, c.startLine);
        EXPECT_EQ(settings.hasHeader, c.hasHeader);
        EXPECT_EQ(settings.columns, c.columns);
        // The detected settings go straight into the reader. Each text has two data rows, so a
        // wrong start line can show up as a lost row, an extra one or one that cannot be read.
        const ImportedFile file = readCsv(c.text, settings);
        EXPECT_EQ(onlyRows(file).size(), 2u);
        for (const auto& row : onlyRows(file)) {
            EXPECT_TRUE(row.isReadable()) << row.sourceLine;
        }
    }
}

TEST(CsvSettingsTest, TakesNeitherABalanceNorAColumnThatNeverChanges) {
    struct Case {
        const char* name;
        std::string text;
        CsvColumnMapping columns;
    };
    // The balance is the column that adds up from row to row. In the first case 100.00 with -2.00
    // gives 98.00, and with 5.00 then 103.00, so column 3 is the balance and 4 the amount. In the
    // second the sum comes out one row later: 130.44 plus 223.77 is 354.21. The third runs
    // upwards, and 98,00 becomes 103,00 only if C adds the 5,00. NL00OWN, the same in each row,
    // must not become the payee.
    const Case cases[] = {
        {"the balance after each row, before the amount, beside the account's own number",
         "01/02/2024,NL00OWN,Shop A,100.00,-1.00\n01/03/2024,NL00OWN,Shop B,98.00,-2.00\n"
         "01/04/2024,NL00OWN,Shop C,103.00,5.00\n",
         {.date = 0, .payee = 2, .amount = 4}},
        {"the balance before each row, the other party's number before the name",
         "17-06-2022,NL00OWN,NL99AAA,Shop A,EUR,130.44,EUR,223.77\n"
         "17-06-2022,NL00OWN,NL11BBB,Card Services,EUR,354.21,EUR,-200.00\n"
         "25-06-2022,NL00OWN,,,EUR,154.21,EUR,-2.20\n",
         {.date = 0, .payee = 3, .amount = 7}},
        {"newest first, with a direction beside unsigned amounts",
         "2024-01-04;Shop C;5,00;C;103,00\n2024-01-03;Shop B;2,00;D;98,00\n"
         "2024-01-02;Shop A;1,00;D;100,00\n",
         {.date = 0, .payee = 1, .amount = 2, .direction = 3}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectCsvSettings(c.text).columns, c.columns) << c.name;
    }
}

TEST(CsvReaderTest, ADirectionColumnGivesTheSign) {
    // The settings are written by hand, so this test rests on the reader and not on detection. No
    // payee column is chosen, which by itself must not be an error.
    CsvSettings settings{';',
                         DecimalMark::comma,
                         DateOrder::yearMonthDay,
                         true,
                         {.date = 0, .amount = 1, .direction = 2}};
    const std::string text = "Datum;Bedrag;Af Bij\n"
                             "2024-01-01;1,25;Af\n"
                             "2024-01-02;-1,25;Bij\n" // the direction wins over a sign
                             "2024-01-03;3,00;credit\n"
                             "2024-01-04;4,00;S\n"
                             "2024-01-05;5,00;?\n";
    // The direction alone sets the sign: 1,25 with Af gives -125 cents, and -1,25 with Bij gives
    // 125, its own minus dropped. Words of several languages may stand in one column. An unknown
    // direction leaves the amount unset rather than guessing a sign, keeps the date, and gives one
    // error without a second one for the missing amount.
    expectRows(readCsv(text, settings),
               {
                   {2, "2024-01-01", {}, -125, {}, {}, {}, {}},
                   {3, "2024-01-02", {}, 125, {}, {}, {}, {}},
                   {4, "2024-01-03", {}, 300, {}, {}, {}, {}},
                   {5, "2024-01-04", {}, -400, {}, {}, {}, {}},
                   {6, "2024-01-05", {}, {}, {}, {}, {}, {"Not a direction: ?"}},
               });
}

TEST(CsvReaderTest, FlagsDatesThatReadEitherWayOverTheWholeFile) {
    // 10/11 and 03/04 are valid with either the day or the month first, so the first file is
    // ambiguous. One row with 25/04 settles the order for all its rows, since 25 cannot be a
    // month. A date that starts with the year leaves nothing open.
    const std::pair<std::string, bool> cases[] = {
        {"Date,Payee,Amount\n10/11/2026,A,-1\n03/04/2026,B,2\n", true},
        {"Date,Payee,Amount\n10/11/2026,A,-1\n03/04/2026,B,2\n25/04/2026,C,3\n", false},
        {"Date,Payee,Amount\n2026-10-11,A,-1\n", false},
    };
    for (const auto& [text, ambiguous] : cases) {
        EXPECT_EQ(readImportFile(text).dateOrderAmbiguous, ambiguous) << text;
    }
}

TEST(CsvReaderTest, ReadsLinesEndedByCarriageReturnsAlone) {
    const std::string text =
        "Date,Description,Amount\r6/12/15,Transfer,\"1,000.00\"\r6/13/15,Rent,-5.00\r";
    expectRows(readImportFile(text), {{2, "2015-06-12", "Transfer", 100000, {}, {}, {}, {}},
                                      {3, "2015-06-13", "Rent", -500, {}, {}, {}, {}}});
}

TEST(CsvSettingsTest, ReadsAFileWithoutHeaderByWhatItsValuesLookLike) {
    // With 30 and 31 in second place only the month can come first. The last column has a text in
    // one row and is empty in the other; it is expected to stay unmapped.
    const std::string text = "12/30/2023,Corner Grocery,-4.20,weekly\n"
                             "12/31/2023,Lakeview Rentals,-1250.00,\n";
    const CsvSettings settings = detectCsvSettings(text);
    EXPECT_FALSE(settings.hasHeader);
    EXPECT_EQ(settings.dateOrder, DateOrder::monthDayYear);
    // The parentheses around the braced value are needed: the preprocessor would otherwise split
    // the macro's arguments at the commas inside the braces.
    EXPECT_EQ(settings.columns, (CsvColumnMapping{.date = 0, .payee = 1, .amount = 2}));
    // Both lines must come back as rows, since without a header the first line is data too.
    EXPECT_EQ(onlyRows(readCsv(text, settings)).size(), 2u);
}

TEST(CsvSettingsTest, FilesOfOneShapeShareTheirKey) {
    // These settings come from a third file of the same shape. The shape is then asked of other
    // texts with them, so the delimiter and the header flag are shared by the comparisons below.
    const CsvSettings settings = detectCsvSettings("Date;Payee;Amount\n01.02.2024;A;1,00\n");
    const std::string january = "Date;Payee;Amount\n01.01.2024;A;-1,00\n";
    // Differs from the January text in letter case, in spaces around the names, in its line ends
    // and in its data. None of these may reach the key.
    const std::string february = " date ; PAYEE;amount\r\n01.02.2024;B;-2,00\n";
    EXPECT_EQ(csvFileShape(january, settings), "semicolon:date;payee;amount");
    EXPECT_EQ(csvFileShape(january, settings), csvFileShape(february, settings));
    // A header line alone is enough to make a key, and one more column makes a different one.
    EXPECT_NE(csvFileShape("Date;Payee;Amount;Memo\n", settings), csvFileShape(january, settings));

    // Without header names the key falls back to the number of columns, so it does not depend on
    // the values in the row: three fields give "3 columns".
    CsvSettings headerless = settings;
    headerless.hasHeader = false;
    EXPECT_EQ(csvFileShape("01.01.2024;A;-1,00\n", headerless), "semicolon:3 columns");
}

TEST(CsvSettingsTest, SettingsSurviveTheirStoredTextAndForeignTextIsRefused) {
    // The values are chosen to be unlike a plain file: a tab, which JSON cannot hold unescaped in
    // a string, no header, a start line of 4, and a payment and a deposit in place of the amount.
    // Columns left unset must come back unset and not as 0, which is a valid position.
    const CsvSettings settings{'\t',
                               DecimalMark::comma,
                               DateOrder::yearMonthDay,
                               false,
                               {.date = 2, .payee = 0, .payment = 4, .deposit = 5, .direction = 6},
                               4};
    EXPECT_EQ(csvSettingsFromJson(csvSettingsToJson(settings)), settings);
    // Settings kept before the start line and the direction column existed still read.
    EXPECT_EQ(
        csvSettingsFromJson(
            R"({"delimiter":";","decimal_mark":"dot","date_order":"ymd","has_header":true,)"
            R"("columns":{"date":0,"payee":null,"amount":1,"payment":null,"deposit":null,)"
            R"("memo":null,"check_number":null,"category":null}})"),
        (CsvSettings{
            ';', DecimalMark::dot, DateOrder::yearMonthDay, true, {.date = 0, .amount = 1}, 1}));
    // Refusal means an empty optional, neither an exception nor settings filled up with defaults.
    // The list goes from text that is not JSON, over JSON of the wrong kind or without its fields,
    // to a delimiter of two characters and a decimal mark of an unknown name.
    for (
        const char* text :
        {"", "[]", "{}", "not json",
         R"({"delimiter":";;","decimal_mark":"dot","date_order":"ymd","has_header":true,"columns":{}})",
         R"({"delimiter":";","decimal_mark":"point","date_order":"ymd","has_header":true,"columns":{}})"}) {
        EXPECT_EQ(csvSettingsFromJson(text), std::nullopt) << text;
    }
}

TEST(CsvReaderTest, ReadsSemicolonsWithDecimalCommas) {
    // Only the bytes are given, so format, encoding and settings all have to be detected on the
    // way to the rows.
    const ImportedFile file = readImportFile(sampleBytes("pellmoor_export.csv"));
    EXPECT_EQ(file.format, ImportFormat::csv);
    EXPECT_EQ(file.encoding, TextEncoding::utf8);
    EXPECT_TRUE(file.errors.empty());
    // Amounts are whole cents, so -480 stands for -4,80. The payee of the last row holds a
    // semicolon, the file's own delimiter, and must still arrive as one field.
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
    // The expected bytes are UTF-8, whatever the encoding of the file: the dash takes three bytes
    // here and so does the euro sign.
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
    // The same bytes as in the test before, but with the encoding set by the caller, which must
    // then skip or overrule the detection.
    const ImportedFile file =
        readImportFile(sampleBytes("windows1252.csv"), {.encoding = TextEncoding::latin1});
    EXPECT_EQ(file.encoding, TextEncoding::latin1);
    // Stops the test unless there is exactly one row, because indexing an empty vector below would
    // be undefined.
    ASSERT_EQ(onlyRows(file).size(), 1u);
    // Latin-1 and Windows-1252 agree on the accented letters but not on bytes 0x80 to 0x9F. The
    // dash and the euro sign therefore turn into the control characters U+0096 and U+0080, which
    // proves that the chosen encoding was really used.
    EXPECT_EQ(onlyRows(file)[0].payee, "Caf\xC3\xA9 \xC3\x89mile \xC2\x96 \xC2\x80"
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
    // Payment and deposit are mapped and the amount is not, so each row has to get its amount from
    // one of the two columns.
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
    // A payment of -5.00 stays -500; its minus does not turn it into a deposit. Two filled sides
    // are refused instead of being set off against each other. 0.00 is an amount of 0, while two
    // empty fields are no amount at all. A line too short to reach the mapped columns is treated
    // like one with empty fields.
    expectRows(readCsv(text, settings),
               {
                   {2, "2024-01-01", {}, -500, {}, {}, {}, {}},
                   {3, "2024-01-02", {}, {}, {}, {}, {}, {"Both a payment and a deposit"}},
                   {4, "2024-01-03", {}, 0, {}, {}, {}, {}},
                   {5, "2024-01-04", {}, {}, {}, {}, {}, {"No amount"}},
                   {6, "2024-01-05", {}, {}, {}, {}, {}, {"No amount"}},
               });

    // Assigning a new mapping clears the date, payment and deposit columns as well, since fields
    // not named here fall back to their defaults.
    settings.columns = {.payee = 1};
    const ImportedFile unmapped = readCsv(text, settings);
    // A missing choice is reported once for the whole file, the date before the amount. Either a
    // single amount column or the split pair would do, so there is one message for the amount.
    EXPECT_EQ(unmapped.errors, (std::vector<std::string>{"No column is chosen for the date",
                                                         "No column is chosen for the amount"}));
    // The rows are still returned, each with its own reasons, so the file's error does not replace
    // those of the rows.
    EXPECT_EQ(onlyRows(unmapped).front().errors,
              (std::vector<std::string>{"No date", "No amount"}));
}

} // namespace
