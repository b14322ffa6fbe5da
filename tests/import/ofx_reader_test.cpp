// SPDX-License-Identifier: GPL-3.0-or-later
// OFX statements in both generations of the format, in the layouts banks write.

#include "expected_rows.h"
#include "import/import_file.h"
#include "import/ofx_values.h"
#include "sample_files.h"
#include "time_zone_scope.h"

#include <gtest/gtest.h>

namespace {

// Every sample is read once in each zone and compared field by field. Amounts are expected in
// cents, so -42.17 in the first sample is -4217, and each row's first value is its place among the
// transactions, counted from 1.
TEST(OfxReaderTest, ReadsTheStatementsOfBothGenerations) {
    // The hint and the number describe the file's first account; expectRows compares the rows.
    struct Case {
        const char* file;
        std::optional<std::string> hint;
        std::optional<std::string> number;
        std::vector<ExpectedRow> rows;
    };
    const Case cases[] = {
        {"harrowgate_statement.ofx",
         "checking",
         "55501234",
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
         "0099887766",
         {
             {1, "2024-02-02", "Transfer from checking", 50000, {}, {}, {}, {}, false, "PCU9001"},
             {2, "2024-02-29", "Dividend", 107, "February dividend", {}, {}, {}, false, "PCU9002"},
         }},
    };
    // The bank's dates are the same wherever the program runs.
    for (const char* zone : {"UTC0", "<-12>12", "<+14>-14"}) {
        // The scope object has to live through the reading below, so it is declared outside the
        // loop over the files and replaced with each zone.
        const TimeZoneScope scope(zone);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.file) + " in " + zone);
            const ImportedFile file = readImportFile(sampleBytes(c.file));
            EXPECT_EQ(file.format, ImportFormat::ofx);
            EXPECT_EQ(file.accounts.at(0).typeHint, c.hint);
            EXPECT_EQ(file.accounts.at(0).number, c.number);
            EXPECT_EQ(file.errors, std::vector<std::string>{});
            expectRows(file, c.rows);
        }
    }
}

// The expected dates stand in file order and the whole list is compared, so a missing, extra or
// reordered row fails as well as a shifted day.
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
            for (const auto& row : onlyRows(file)) {
                // A row without a date becomes "none", which shows up in the failure message as a
                // mismatch and keeps the places of the other rows.
                read.push_back(row.date.value_or("none"));
            }
            EXPECT_EQ(read, dates);
        }
    }
}

// The first eight digits are the date, and the time and zone after them never shift it: 00:30 on 1
// January at +10 is still 31 December in UTC, yet the result is 2027-01-01. What follows the date
// must still be well formed, so trailing letters, an eleven-digit stamp or a zone without an
// offset refuse the whole value.
TEST(OfxReaderTest, DatesAndAmountsAreReadAsTheFormatWritesThemOrRefused) {
    const std::pair<std::string, std::optional<std::string>> dates[] = {
        {"20261215200000[-5:EST]", "2026-12-15"},
        {"20270101003000[+10:AEST]", "2027-01-01"},
        {"20240229", "2024-02-29"},
        {"20240101120000.000", "2024-01-01"},
        {"20180804093914:014", "2018-08-04"},
        {"202401011200", "2024-01-01"},
        {"20240101[0:GMT]", "2024-01-01"},
        {"20240101[-3.30:NST]", "2024-01-01"},
        {"20120231", {}},     // no such day
        {"201120000000", {}}, // month 20
        {"20230230", {}},
        {"2023", {}},
        {"", {}},
        {"2024-01-05", {}},
        {"20240105xyz", {}},
        {"20240105120", {}},
        {"20240105[EST]", {}},
    };
    for (const auto& [text, date] : dates) {
        EXPECT_EQ(ofxCalendarDate(text), date) << text;
    }
    // Fractions beyond the cent are rounded, halves away from zero: 115.8331 gives 11583, and
    // -0.125 gives -13. A comma serves as the decimal mark in "1,50", but "1,234.56" with both
    // marks is refused. The largest amount is the largest 64-bit count of cents, and one cent more
    // is refused, not wrapped.
    const std::pair<std::string, std::optional<std::int64_t>> amounts[] = {
        {"0.29", 29},
        {"-1.15", -115},
        {"+00000000000115.8331", 11583}, // a brokerage's four decimals
        {"-00000000000197.1063", -19711},
        {"-0.125", -13},
        {"1,50", 150},
        {".5", 50},
        {"12", 1200},
        {"92233720368547758.07", 9223372036854775807},
        {"92233720368547758.08", {}},
        {"$120", {}},
        {"1,234.56", {}},
        {"12 EUR", {}},
        {"-", {}},
        {"", {}},
        {"1e3", {}},
    };
    for (const auto& [text, cents] : amounts) {
        EXPECT_EQ(ofxAmountCents(text), cents) << text;
    }
}

// Takes the amounts through the whole file reader, where the test above calls the conversion
// directly. A double holds whole numbers exactly only up to about 9.0e15, and a fraction such as
// 0.29 not at all.
TEST(OfxReaderTest, AmountsAreExactToTheCentOrRefused) {
    // Read from the text, not through a double: large amounts stay exact to the cent.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"0.29", 29},
        {"-1.15", -115},
        {"4503599627.37", 450359962737},
        {"99999999999.99", 9999999999999},
        {"-99999999999.99", -9999999999999},
        {"100000000000.00", 10000000000000},
        {"92233720368547758.08", {}},
    };
    const std::string sample = sampleBytes("harrowgate_statement.ofx");
    for (const auto& [amount, cents] : cases) {
        std::string bytes = sample;
        // Swaps the amount of the first transaction; 6 is the length of "-42.17". If the sample
        // lost that text, find would return npos and replace would throw, so the test cannot pass
        // on an unchanged file.
        bytes.replace(bytes.find("-42.17"), 6, amount);
        const ImportedFile file = readImportFile(bytes);
        ASSERT_FALSE(onlyRows(file).empty());
        EXPECT_EQ(onlyRows(file)[0].amountCents, cents) << amount;
        // An amount that is refused has to make the row unreadable too, so that it cannot be taken
        // for a row that can be written.
        EXPECT_EQ(onlyRows(file)[0].isReadable(), cents.has_value()) << amount;
    }
}

// The same header is tried with two kinds of bytes. A lone E9 before a space is not valid UTF-8,
// so the first text is read as Windows-1252, where E9 is é and 80 is the euro sign; the expected
// payee is their UTF-8 form.
TEST(OfxReaderTest, FollowsTheDeclaredWindows1252CharacterSet) {
    std::string bytes = sampleBytes("harrowgate_statement.ofx");
    // The second half of the test depends on this as well: without the declared character set,
    // reading UTF-8 would prove nothing about the bytes winning over the header.
    ASSERT_NE(bytes.find("CHARSET:1252"), std::string::npos);
    bytes.replace(bytes.find("Corner Grocery"), 14, "Caf\xE9 \x80 Grocery");
    const ImportedFile file = readImportFile(bytes);
    ASSERT_FALSE(onlyRows(file).empty());
    EXPECT_EQ(onlyRows(file)[0].payee, "Caf\xC3\xA9 \xE2\x82\xAC Grocery");
    EXPECT_EQ(file.encoding, TextEncoding::windows1252);

    // Banks write UTF-8 under a Windows-1252 header too; the bytes decide.
    bytes = sampleBytes("harrowgate_statement.ofx");
    // C3 A9 is é in UTF-8 but would be two characters in Windows-1252. The entity outside the
    // CDATA section is decoded to "&", while inside it "&" and "<Inn>" are plain text and open no
    // tag.
    bytes.replace(bytes.find("Corner Grocery"), 14, "Caf\xC3\xA9 &amp; <![CDATA[B&B <Inn>]]>");
    const ImportedFile utf8 = readImportFile(bytes);
    EXPECT_EQ(utf8.encoding, TextEncoding::utf8);
    EXPECT_EQ(onlyRows(utf8).at(0).payee, "Caf\xC3\xA9 & B&B <Inn>");
}

TEST(OfxReaderTest, ABrokenOrForeignFileGivesAFileErrorAndNoRows) {
    for (const std::string& bytes :
         {sampleBytes("broken.ofx"), std::string("OFXHEADER:100\n\nnothing of a statement\n"),
          std::string()}) {
        // The format is given because detection would not choose OFX for each of these inputs: an
        // empty file is detected as CSV.
        const ImportedFile file = readImportFile(bytes, {.format = ImportFormat::ofx});
        std::size_t rows = 0;
        // Adds up the rows over all accounts and does not demand an empty account list, so an
        // account without rows is allowed beside the file error.
        for (const auto& account : file.accounts) {
            rows += account.rows.size();
        }
        EXPECT_EQ(rows, 0u) << bytes;
        EXPECT_FALSE(file.errors.empty()) << bytes;
    }
}

// A bank statement around the transactions given, in OFX 1 without closing tags.
std::string bankStatement(const std::string& transactions) {
    // The aggregates are closed and the elements holding a value are not, so BANKID ends where
    // ACCTID begins. The argument goes in as it is, which lets a test leave out, empty or break
    // any element of a transaction.
    return "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD"
           "<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>" +
           transactions + "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
}

// A faulty transaction stays in the list with its reason, and the file itself reports no error.
// The fields that can be read are kept: the row without a date still has -8000, and the one with
// "$120" still has its date. A missing and an empty DTPOSTED give the same "No date", while one
// that names no real day is quoted.
TEST(OfxReaderTest, EveryDateAndAmountIsCheckedAndNoneDefaulted) {
    const ImportedFile file = readImportFile(bankStatement(
        "<STMTTRN><TRNAMT>-80.00<FITID>1<NAME>No date</STMTTRN>"
        "<STMTTRN><DTPOSTED></DTPOSTED><TRNAMT>200.00<FITID>2<NAME>Empty date</STMTTRN>"
        "<STMTTRN><DTPOSTED>20120231<TRNAMT>200.00<FITID>3<NAME>No such day</STMTTRN>"
        "<STMTTRN><DTPOSTED>20110614<TRNAMT>$120<FITID>4<NAME>Dollar sign</STMTTRN>"
        "<STMTTRN><DTPOSTED>20110615<FITID>5<NAME>No amount</STMTTRN>"));
    EXPECT_EQ(file.errors, std::vector<std::string>{});
    // The values after the amount are positional: the fifth is the memo, the sixth the check
    // number, the eighth the list of errors and the last the bank's FITID. An empty pair of braces
    // means that the field is absent or the list empty.
    expectRows(
        file,
        {
            {1, {}, "No date", -8000, {}, {}, {}, {"No date"}, false, "1"},
            {2, {}, "Empty date", 20000, {}, {}, {}, {"No date"}, false, "2"},
            {3, {}, "No such day", 20000, {}, {}, {}, {"Unreadable date: 20120231"}, false, "3"},
            {4, "2011-06-14", "Dollar sign", {}, {}, {}, {}, {"Not an amount: $120"}, false, "4"},
            {5, "2011-06-15", "No amount", {}, {}, {}, {}, {"No amount"}, false, "5"},
        });
}

TEST(OfxReaderTest, ReadsTheLayoutsBanksWrite) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<ExpectedRow> rows;
    };
    // The memo in the XML case is split into two literals because a hex escape takes in as many
    // hex digits as follow, so "\xAC5" would be read as one escape. In the case of the empty
    // names, the memo moves into the payee and is not repeated as memo, an empty FITID gives no
    // bank id, and the CURRENCY block leaves 12.34 at 1234 cents.
    const Case cases[] = {
        {"one line, elements left open, no header",
         "<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST><STMTTRN><TRNTYPE>POS"
         "<DTPOSTED>20090401122017.000[-5:EST]<TRNAMT>-6.60<FITID>A1<NAME>MCDONALD'S #112"
         "<MEMO>POS MERCHANDISE</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>",
         {{1, "2009-04-01", "MCDONALD'S #112", -660, "POS MERCHANDISE", {}, {}, {}, false, "A1"}}},
        {"XML with entities and a payee aggregate",
         "<?xml version=\"1.0\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n<OFX>\n<BANKMSGSRSV1>"
         "<STMTTRNRS><STMTRS><BANKTRANLIST>\n  <STMTTRN>\n    <DTPOSTED>20131215</DTPOSTED>\n"
         "    <TRNAMT>-16.85</TRNAMT>\n    <FITID>1</FITID>\n    <CHECKNUM>1042</CHECKNUM>\n"
         "    <PAYEE><NAME>Smith &amp; Sons</NAME><CITY>Leeds</CITY></PAYEE>\n"
         "    <MEMO>&#8364;5 &lt;fee&gt;</MEMO>\n  </STMTTRN>\n</BANKTRANLIST></STMTRS>"
         "</STMTTRNRS></BANKMSGSRSV1></OFX>",
         {{1,
           "2013-12-15",
           "Smith & Sons",
           -1685,
           "\xE2\x82\xAC"
           "5 <fee>",
           "1042",
           {},
           {},
           false,
           "1"}}},
        {"empty names, closed and open: the memo names the payee",
         bankStatement("<STMTTRN><DTPOSTED>20180507<TRNAMT>12.34<FITID></FITID><NAME></NAME>"
                       "<MEMO>CBA:Transfer<CURRENCY><CURRATE>1.0000<CURSYM>AUD</CURRENCY>"
                       "</STMTTRN><STMTTRN><DTPOSTED>20180508<NAME>\n<MEMO>Card fee\n"
                       "<TRNAMT>-1.00\n</STMTTRN>"),
         {{1, "2018-05-07", "CBA:Transfer", 1234, {}, {}, {}, {}, false, {}},
          {2, "2018-05-08", "Card fee", -100, {}, {}, {}, {}, false, {}}}},
        {"a transaction left open ends at the next",
         bankStatement("<STMTTRN><DTPOSTED>20240101<TRNAMT>1<STMTTRN><DTPOSTED>20240102"
                       "<TRNAMT>2</STMTTRN>"),
         {{1, "2024-01-01", {}, 100, {}, {}, {}, {}, false, {}},
          {2, "2024-01-02", {}, 200, {}, {}, {}, {}, false, {}}}},
        {"lower case tags and CRLF lines",
         "ofxheader:100\r\n\r\n<ofx>\r\n<bankmsgsrsv1><stmttrnrs><stmtrs><banktranlist>\r\n"
         "<stmttrn>\r\n<dtposted>20240301\r\n<trnamt>-2.50\r\n<name>Kiosk\r\n</stmttrn>\r\n"
         "</banktranlist></stmtrs></stmttrnrs></bankmsgsrsv1></ofx>\r\n",
         {{1, "2024-03-01", "Kiosk", -250, {}, {}, {}, {}, false, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No format is passed, so each layout also has to be recognised as OFX from its content,
        // including the one without a header and the one in lower case.
        const ImportedFile file = readImportFile(c.text);
        EXPECT_EQ(file.format, ImportFormat::ofx);
        EXPECT_EQ(file.errors, std::vector<std::string>{});
        expectRows(file, c.rows);
    }
}

// Statements are joined by account number, in the order the accounts first appear: the two for
// 9100 become one list of -100 and -300, although 9200 stands between them. Bank and credit card
// sections share one list of accounts, and 9300, whose statement has no transaction list, still
// appears, with no rows.
TEST(OfxReaderTest, SeveralStatementsComeBackAsOneListPerAccount) {
    // Builds a complete statement with one transaction, leaving the value elements open, so that
    // the text below differs just in account, type and amount.
    const auto statement = [](const std::string& account, const std::string& type,
                              const std::string& amount) {
        return "<STMTTRNRS><STMTRS><BANKACCTFROM><BANKID>123<ACCTID>" + account + "<ACCTTYPE>" +
               type + "</BANKACCTFROM><BANKTRANLIST><STMTTRN><DTPOSTED>20240105<TRNAMT>" + amount +
               "</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>";
    };
    const std::string text =
        "<OFX><BANKMSGSRSV1>" + statement("9100", "CHECKING", "-1.00") +
        statement("9200", "SAVINGS", "2.00") + statement("9100", "CHECKING", "-3.00") +
        "</BANKMSGSRSV1><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CCACCTFROM><ACCTID>4111"
        "</CCACCTFROM><BANKTRANLIST><STMTTRN><DTPOSTED>20240106<TRNAMT>-4.00</STMTTRN>"
        "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>"
        "<BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>9300<ACCTTYPE>SAVINGS"
        "</BANKACCTFROM></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>";
    const ImportedFile file = readImportFile(text);
    EXPECT_EQ(file.errors, std::vector<std::string>{});
    struct Expected {
        std::string number;
        std::string type;
        std::vector<std::int64_t> amounts;
    };
    const std::vector<Expected> expected = {{"9100", "checking", {-100, -300}},
                                            {"9200", "savings", {200}},
                                            {"4111", "credit card", {-400}},
                                            {"9300", "savings", {}}};
    // Has to stop the test when it fails, since the loop below uses one index for both lists.
    ASSERT_EQ(file.accounts.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& account = file.accounts[i];
        EXPECT_EQ(account.number, expected[i].number);
        EXPECT_EQ(account.typeHint, expected[i].type);
        std::vector<std::int64_t> amounts;
        for (const auto& row : account.rows) {
            // An unreadable amount would count as 0, which none of the expected lists contains, so
            // it cannot go unnoticed.
            amounts.push_back(row.amountCents.value_or(0));
        }
        EXPECT_EQ(amounts, expected[i].amounts) << expected[i].number;
    }
}

// Of the three entries in the list, BUYSTOCK and INCOME are counted as the "2 investment
// transactions", and the STMTTRN inside INVBANKTRAN becomes the one row, numbered 1 although a
// trade precedes it. The amount -00000000001500.0000 gives -150000 cents, while the check number
// is kept as text with its leading zeros.
TEST(OfxReaderTest, ABrokeragesCashRowsAreReadIntoItsAccountAndItsTradesCounted) {
    const std::string text =
        "<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><INVACCTFROM><BROKERID>broker.example"
        "<ACCTID>X0000001</INVACCTFROM><INVTRANLIST><DTSTART>20120710<DTEND>20120908"
        "<BUYSTOCK><INVBUY><INVTRAN><FITID>T1<DTTRADE>20120720</INVTRAN><UNITS>10<TOTAL>-100"
        "</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
        "<INVBANKTRAN><STMTTRN><TRNTYPE>CHECK<DTPOSTED>20120720000000.000[-4:EDT]"
        "<TRNAMT>-00000000001500.0000<FITID>X1<CHECKNUM>0000001001<NAME>Check Paid #0000001001"
        "<MEMO>Check Paid</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>"
        "<INCOME><INVTRAN><FITID>T2</INVTRAN><TOTAL>3.00</INCOME>"
        "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1></OFX>";
    const ImportedFile file = readImportFile(text);
    ASSERT_EQ(file.accounts.size(), 1u);
    EXPECT_EQ(file.accounts[0].number, "X0000001");
    EXPECT_EQ(file.accounts[0].typeHint, "brokerage");
    expectRows(file, {{1,
                       "2012-07-20",
                       "Check Paid #0000001001",
                       -150000,
                       "Check Paid",
                       "0000001001",
                       {},
                       {},
                       false,
                       "X1"}});
    // The note about skipped trades arrives in the file's errors although a row was read, so a
    // filled error list does not mean that the file gave nothing.
    EXPECT_EQ(file.errors, (std::vector<std::string>{
                               "2 investment transactions (trades, income, transfers of "
                               "securities) are skipped; the brokerage's cash rows are read"}));
}

// The reason is as exact as the file allows: a STATUS block adds the bank's own message and code
// to the general sentence, and without one the sentence stands alone. In both cases no account is
// listed.
TEST(OfxReaderTest, SaysWhyAFileHoldsNoRows) {
    const std::pair<std::string, std::string> cases[] = {
        {"<OFX><BANKMSGSRSV1><STMTTRNRS><STATUS><CODE>2000<SEVERITY>ERROR<MESSAGE>General Server "
         "Error</STATUS></STMTTRNRS></BANKMSGSRSV1></OFX>",
         "The file holds no bank, credit card or brokerage statement; the bank says: General "
         "Server Error (code 2000)"},
        // A "<" that opens no tag the text closes is text, also at the very end.
        {"<OFX><BANKMSGSRSV1><STMTTRNRS<STMTRS",
         "The file holds no bank, credit card or brokerage statement"},
    };
    for (const auto& [text, error] : cases) {
        const ImportedFile file = readImportFile(text, {.format = ImportFormat::ofx});
        EXPECT_TRUE(file.accounts.empty());
        EXPECT_EQ(file.errors, std::vector<std::string>{error});
    }
    // A thousand elements, each opened inside the one before and none closed, have to end in an
    // error instead of ever deeper nesting. The names differ because an open element can end where
    // the next of the same name starts, as the transaction left open does in the layouts test.
    std::string deep = "<OFX>";
    for (int i = 0; i < 1000; ++i) {
        deep += "<A" + std::to_string(i) + ">";
    }
    const ImportedFile file = readImportFile(deep, {.format = ImportFormat::ofx});
    EXPECT_EQ(file.errors.front(), "The file nests its elements too deeply to be an OFX statement");
}

// CSV is the answer when nothing speaks for the other two, the empty file included. A byte order
// mark and leading white space do not hide a marker. Single letters are not enough for QIF: the
// CSV case has a line with D, T and ^, but "^" does not stand on a line of its own as it does
// after the QIF records.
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
        // QIF whatever its first line: a comment, or no header at all.
        {"### exported\n!Type:Bank\nD1/1/24\nT1\n^\n", ImportFormat::qif},
        {"D01/12/2024\nT1\nPShop\n^\nD01/13/2024\nT2\n^\n", ImportFormat::qif},
        {"<OFX><BANKMSGSRSV1>", ImportFormat::ofx},
        {"Date,Description,Amount\nD,T,^\n", ImportFormat::csv},
        {"Date,Payee,Amount\n", ImportFormat::csv},
        {"", ImportFormat::csv},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectImportFormat(c.bytes), c.expected) << c.bytes;
    }
}

} // namespace
