// SPDX-License-Identifier: GPL-3.0-or-later
// Bank files from other projects' public test data (listed in real-samples/SOURCES, kept outside
// the repository): each read right, or refused row by row with the reason.

#include "import/import_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The sample's bytes from the first folder that has it: this source tree's real-samples, or the
// shared folder beside the clone.
std::optional<std::string> realSample(const std::string& name) {
    // The order of the list is the order of preference: when both folders hold a file of the same
    // name, the copy in the source tree is read and the shared one is never opened.
    for (const fs::path& folder :
         {fs::path(KORROWIN_IMPORT_SAMPLES) / ".." / "real-samples",
          fs::path(KORROWIN_SOURCE_DIR) / ".." / "shared" / "import-samples"}) {
        // Binary mode keeps line ends and every other byte as they are in the file on all
        // platforms. Text mode on Windows would turn CRLF into LF before the reader saw it.
        std::ifstream in(folder / name, std::ios::binary);
        // A file that can't be opened leaves the stream in a failed state, which just moves the
        // search on to the next folder.
        if (in) {
            std::ostringstream bytes;
            // Copies the whole stream at once. An empty file adds nothing, and the function then
            // returns an empty string, which differs from the nullopt for a file that wasn't
            // found.
            bytes << in.rdbuf();
            return bytes.str();
        }
    }
    // Reached when neither folder has the file; expectSample turns this into a skipped test, not a
    // failed one.
    return std::nullopt;
}

// The part of a row that the samples are compared by. All three fields are optional, so a value
// that couldn't be read stays distinct from a zero amount or an empty payee.
struct RowSummary {
    std::optional<std::string> date;
    // In cents, negative for money going out: -2500 is -25.00.
    std::optional<std::int64_t> amount;
    std::optional<std::string> payee;

    // Compares field by field, as EXPECT_EQ needs. An empty optional equals only another empty
    // one, so an expected {} insists that the field is missing.
    bool operator==(const RowSummary&) const = default;
};

// GoogleTest uses this operator to show both rows when a comparison fails. Missing fields print as
// "-", so a row without a date reads "- -8000 TestFail1". It must stay in the namespace of
// RowSummary, or argument-dependent lookup won't find it.
std::ostream& operator<<(std::ostream& out, const RowSummary& row) {
    return out << row.date.value_or("-") << " "
               << (row.amount ? std::to_string(*row.amount) : std::string("-")) << " "
               << row.payee.value_or("-");
}

// Leaves the row's errors behind; expectSample counts the rows in error separately.
RowSummary summaryOf(const ImportedRow& row) {
    return {row.date, row.amountCents, row.payee};
}

// What one account of a sample must look like. Long lists are pinned by their length and their two
// ends, so a change to a row in the middle goes unnoticed unless it alters the number of rows or
// of errors. The cases fill this by position, so the order of the fields matters.
struct AccountExpectation {
    std::optional<std::string> number; // or the QIF account's name
    // Empty where no type is expected from the file, as in all the CSV cases and one of the OFX
    // ones.
    std::optional<std::string> typeHint;
    // Counts every row, including those in error: a sample with three rows that all fail has 3
    // here and 3 in rowsInError.
    std::size_t rows = 0;
    std::size_t rowsInError = 0;
    // For an account with a single row, first and last must be given the same values. For one
    // without rows neither is looked at, so both can be left as {}.
    RowSummary first;
    RowSummary last;
};

// One sample file with everything expected of it. Like the accounts, the cases are filled by
// position, so a new field belongs at the end with a default, or each list below has to change.
struct SampleCase {
    const char* file;
    ImportFormat format;
    std::vector<AccountExpectation> accounts;
    // Compared as a whole, wording and order included. An empty list therefore demands that the
    // file gives no error of its own; errors on single rows don't belong here.
    std::vector<std::string> fileErrors;
    // Left out by most cases, which then require that the date order was certain. Cases that
    // expect doubt add true as their last value.
    bool dateOrderAmbiguous = false;
};

// Reads one sample and checks it from the outside in: the file, then each account, then the rows.
// ASSERT and GTEST_SKIP return from this function and not from the test that called it, so a
// caller that did more afterwards would carry on.
void expectSample(const SampleCase& c) {
    SCOPED_TRACE(c.file);
    const auto bytes = realSample(c.file);
    // Must come before the bytes are used. On a machine without the samples the tests show as
    // skipped, with the missing file named, and the run doesn't fail.
    if (!bytes) {
        GTEST_SKIP() << c.file << " is not present (see tests/import/real-samples/SOURCES)";
    }
    // Takes the bytes and no settings, so the format, the date order and the decimal mark all have
    // to be worked out from the content.
    const ImportedFile file = readImportFile(*bytes);
    EXPECT_EQ(file.format, c.format);
    EXPECT_EQ(file.errors, c.fileErrors);
    EXPECT_EQ(file.dateOrderAmbiguous, c.dateOrderAmbiguous);
    // The loop below indexes file.accounts by the length of c.accounts, so a shorter result has to
    // end the check here. A sample may expect no accounts at all, and then the loop doesn't run.
    ASSERT_EQ(file.accounts.size(), c.accounts.size());
    for (std::size_t i = 0; i < c.accounts.size(); ++i) {
        const auto& account = file.accounts[i];
        const auto& want = c.accounts[i];
        // Added to the file name in the trace, because a file can hold several accounts and the
        // checks below are the same for each.
        SCOPED_TRACE("account " + std::to_string(i));
        // QIF sections are identified by a name and the other formats by a number, and the
        // expectation has one field for both.
        EXPECT_EQ(c.format == ImportFormat::qif ? account.name : account.number, want.number);
        EXPECT_EQ(account.typeHint, want.typeHint);
        // Ends the check on a wrong count, where comparing the first and last rows would only add
        // noise.
        ASSERT_EQ(account.rows.size(), want.rows);
        // Counts the rows that aren't readable. count_if returns a signed number, and the cast
        // lets it be compared with the unsigned rowsInError without a warning about mixed signs.
        const auto inError = static_cast<std::size_t>(
            std::count_if(account.rows.begin(), account.rows.end(),
                          [](const ImportedRow& row) { return !row.isReadable(); }));
        EXPECT_EQ(inError, want.rowsInError);
        // Calling front or back on an empty vector is undefined, and one OFX sample has two
        // accounts without rows.
        if (!account.rows.empty()) {
            // Rows are compared in the order the reader returns them, which needn't be by date:
            // several CSV samples start with their newest row.
            EXPECT_EQ(summaryOf(account.rows.front()), want.first);
            EXPECT_EQ(summaryOf(account.rows.back()), want.last);
        }
    }
}

// GoogleTest calls this to describe a test's parameter. Without it the struct would be shown as a
// dump of its bytes, which says nothing about the sample meant.
void PrintTo(const SampleCase& c, std::ostream* out) {
    *out << c.file;
}

// Holds no state; it ties the parameter type to the suite name that the three lists below share.
class RealSampleTest : public testing::TestWithParam<SampleCase> {};

// Every sample runs as a test of its own, so a missing or failing file doesn't hide the results of
// the others. Tests are numbered by their place in the list, so a case put in the middle shifts
// the numbers after it.
TEST_P(RealSampleTest, ReadsWhatTheFileHolds) {
    expectSample(GetParam());
}

// Has to stand above the lists, since the case for a failed download builds its expected error
// from it: this text, then "; the bank says: " and the message and code from the file.
const std::string noStatement = "The file holds no bank, credit card or brokerage statement";

// Bad records must survive as rows: the sample with missing dates keeps payee and amount on all
// three, and in the last case neither date nor amount is readable, yet the row is there with its
// payee. Skipped investment transactions give one error for the file with their number, 14 in that
// sample, while its three cash rows are read. The sample holding only a server error yields no
// account and one file error.
INSTANTIATE_TEST_SUITE_P(
    Ofx, RealSampleTest,
    testing::Values(
        SampleCase{"ofxparse-checking.ofx",
                   ImportFormat::ofx,
                   {{"1452687~7",
                     "checking",
                     3,
                     0,
                     {"2011-03-31", 1, "DIVIDEND EARNED FOR PERIOD OF 03"},
                     {"2011-04-07", -2500, "RETURNED CHECK FEE, CHECK # 319"}}},
                   {}},
        SampleCase{"ofxparse-bank_medium.ofx",
                   ImportFormat::ofx,
                   {{"12300 000012345678",
                     "checking",
                     3,
                     0,
                     {"2009-04-01", -660, "MCDONALD'S #112"},
                     {"2009-04-03", -2200, "CONNIE'S HAIR D"}}},
                   {}},
        SampleCase{"ofxparse-fidelity-savings.ofx",
                   ImportFormat::ofx,
                   {{"X0000001",
                     "brokerage",
                     4,
                     0,
                     {"2012-07-20", -150000, "Check Paid #0000001001"},
                     {"2012-07-27", -19712, "DIRECT               DEBIT HOMES"}}},
                   {}},
        SampleCase{"ofxparse-fidelity.ofx",
                   ImportFormat::ofx,
                   {{"01234567890",
                     "brokerage",
                     3,
                     0,
                     {"2012-07-31", 24, "INTEREST EARNED"},
                     {"2012-08-31", 16, "INTEREST EARNED"}}},
                   {"14 investment transactions (trades, income, transfers of securities) are "
                    "skipped; the brokerage's cash rows are read"}},
        SampleCase{"ofxparse-investment_medium.ofx",
                   ImportFormat::ofx,
                   {{"ABC123",
                     "brokerage",
                     3,
                     0,
                     {"2009-12-15", -365, "CASH TRADE: AUD.USD"},
                     {"2009-12-15", -365, "CASH TRADE: AUD.USD"}}},
                   {}},
        SampleCase{"ofxparse-multiple_accounts2.ofx",
                   ImportFormat::ofx,
                   {{"9100", "checking", 0, 0, {}, {}}, {"9200", "savings", 0, 0, {}, {}}},
                   {}},
        SampleCase{"ofxparse-ofx-v102-empty-tags.ofx",
                   ImportFormat::ofx,
                   {{"12345678",
                     {},
                     1,
                     0,
                     {"2018-05-07", 1234, "CBA:Transfer"},
                     {"2018-05-07", 1234, "CBA:Transfer"}}},
                   {}},
        SampleCase{"ofxparse-suncorp.ofx",
                   ImportFormat::ofx,
                   {{"123456789",
                     "checking",
                     1,
                     0,
                     {"2013-12-15", -1685, "EFTPOS WDL HANDYWAY ALDI STORE"},
                     {"2013-12-15", -1685, "EFTPOS WDL HANDYWAY ALDI STORE"}}},
                   {}},
        SampleCase{"ofxparse-anzcc.ofx",
                   ImportFormat::ofx,
                   {{"1234123412341234",
                     "credit card",
                     1,
                     0,
                     {"2017-05-08", -550, "SOME MEMO"},
                     {"2017-05-08", -550, "SOME MEMO"}}},
                   {}},
        SampleCase{"ofxparse-error_message.ofx",
                   ImportFormat::ofx,
                   {},
                   {noStatement + "; the bank says: General Server Error (code 2000)"}},
        SampleCase{
            "ofxparse-date_missing.ofx",
            ImportFormat::ofx,
            {{"192639749", "checking", 3, 3, {{}, -8000, "TestFail1"}, {{}, 20000, "TestFail2"}}},
            {}},
        SampleCase{"ofxparse-decimal_error.ofx",
                   ImportFormat::ofx,
                   {{"192639749", "checking", 1, 1, {{}, {}, "Fail1"}, {{}, {}, "Fail1"}}},
                   {}}));

// These accounts have no name, so the first field is {}. An investment section further down a file
// gives a file error and leaves the six bank rows before it untouched. In the last case the payee
// is expected in UTF-8, with the characters beyond ASCII written as byte escapes.
INSTANTIATE_TEST_SUITE_P(
    Qif, RealSampleTest,
    testing::Values(
        SampleCase{"quiffen-test.qif",
                   ImportFormat::qif,
                   {{{},
                     "checking",
                     6,
                     0,
                     {"2020-02-10", 0, "Opening Balance"},
                     {"2020-02-10", -10000, "Amazon.com"}}},
                   {"Line 92: !Type:Invst is skipped; only bank, cash and credit card accounts "
                    "are read"}},
        SampleCase{"quiffen-test_split.qif",
                   ImportFormat::qif,
                   {{{},
                     "checking",
                     1,
                     0,
                     {"2000-01-01", -1000, "A Payee"},
                     {"2000-01-01", -1000, "A Payee"}}},
                   {}},
        SampleCase{"quiffen-test_category_override.qif",
                   ImportFormat::qif,
                   {{{},
                     "checking",
                     4,
                     0,
                     {"2017-12-22", 100000, "Income For January"},
                     {"2018-01-02", -999, "GOUSTO.CO.UK - A LONDON  W3 VIS"}}},
                   {}},
        SampleCase{"qif2json-normalTransactions.qif",
                   ImportFormat::qif,
                   {{{},
                     "checking",
                     3,
                     0,
                     {"1994-06-01", -100000, "Bank Of Mortgage"},
                     {"1994-06-03", -1000, "JoBob Biggs"}}},
                   {},
                   true}, // "6/ 1/94" is the 1st of June or the 6th of January

        SampleCase{"qif2json-windows-1252.qif",
                   ImportFormat::qif,
                   {{{},
                     "checking",
                     1,
                     0,
                     {"2010-03-03", -37900, "SOME \xC2\xA3$\xE2\x84\xA2\xE2\x82\xAC CHARACTERS"},
                     {"2010-03-03", -37900, "SOME \xC2\xA3$\xE2\x84\xA2\xE2\x82\xAC CHARACTERS"}}},
                   {}}));

// Each file gives one account with neither number nor type. One expected payee is split into two
// literals after \xB1 because a hex escape takes in every hex digit that follows: written
// together, the "a" would become part of it. The escape in "N\xC3\xB3mina" needs no split, as "m"
// isn't a hex digit. Runs of blanks inside a payee are kept, as the long gap in the last case
// shows.
INSTANTIATE_TEST_SUITE_P(
    Csv, RealSampleTest,
    testing::Values(SampleCase{"csv2ofx-capitalone.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 2,
                                 0,
                                 {"2015-12-31", -100000, "Airplanes R Us"},
                                 {"2015-12-31", 100000, "CAPITAL ONE AUTOPAY PYMT"}}},
                               {}},
                    SampleCase{"csv2ofx-gls.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 1,
                                 0,
                                 {"2017-10-10", -9876, "Drillisch Online AG"},
                                 {"2017-10-10", -9876, "Drillisch Online AG"}}},
                               {}},
                    SampleCase{"csv2ofx-ingesp.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 10,
                                 0,
                                 {"2022-03-24", 283,
                                  "Abono por campa\xC3\xB1"
                                  "a Abono Shopping NARANJA:GALP"},
                                 {"2022-11-13", 50000, "Traspaso recibido Cuenta N\xC3\xB3mina"}}},
                               {}},
                    SampleCase{"csv2ofx-n26-fr.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 2,
                                 0,
                                 {"2020-03-07", 32800, "Compte courant"},
                                 {"2020-03-07", -32800, "Compte courant"}}},
                               {}},
                    SampleCase{"csv2ofx-outbank.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 4,
                                 0,
                                 {"2019-02-20", 10000, "Jane Doe"},
                                 {"2019-01-05", -2500, "PayPal Europe S.a.r.l. et Cie S.C.A"}}},
                               {}},
                    SampleCase{"csv2ofx-payoneer.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 2,
                                 0,
                                 {"2021-05-03", -10000, "Transaction description"},
                                 {"2021-05-03", 12000, "Transaction description"}}},
                               {},
                               true},
                    SampleCase{"csv2ofx-schwab-checking.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 4,
                                 0,
                                 {"2022-08-17", 2000, "Deposit Mobile Banking"},
                                 {"2022-08-04", -5727, "PAYPAL INST XFER 220803~ Tran: ACHDW"}}},
                               {}},
                    SampleCase{"csv2ofx-ubs-ch-fr_trimmed.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 3,
                                 0,
                                 {"2019-03-31", -1000, "Compte personnel UBS"},
                                 {"2019-04-27", -20000, "Compte personnel UBS"}}},
                               {}},
                    SampleCase{"csv2ofx-mint.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 4,
                                 0,
                                 {"2015-06-12", -100000, "Transfer from Checking"},
                                 {"2015-06-14", -250000, "Transfer from Savings"}}},
                               {}},
                    SampleCase{"csv2ofx-mint_headerless.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 4,
                                 0,
                                 {"2015-06-12", -100000, "Transfer from Checking"},
                                 {"2015-06-14", -250000, "Transfer from Savings"}}},
                               {}},
                    SampleCase{"csv2ofx-pcmastercard.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 2,
                                 0,
                                 {"2019-01-10", 3633, "Mobil"},
                                 {"2018-12-15", 1398, "APL*ITUNES.COM/BILL"}}},
                               {}},
                    SampleCase{"ofxstatement-dutch-ing_ok.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 6,
                                 0,
                                 {"2020-02-13", -125, "Kosten OranjePakket met korting"},
                                 {"2019-12-13", -31, "Kosten OranjePakket"}}},
                               {}},
                    SampleCase{"ofxstatement-dutch-Knab_transactieoverzicht_ok.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 28,
                                 0,
                                 {"2019-06-21", -82775, "Gert Janssen (FR)"},
                                 {"2019-01-07", 702, "Knab"}}},
                               {}},
                    SampleCase{"ofxstatement-dutch-asn-transactie-historie.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 11,
                                 0,
                                 {"2022-06-17", 22377, "XXXXXXXXX Z Z Z Z"},
                                 {"2022-07-11", -56000, "M XXXXXXXXX ET MME YYYYYYYYY"}}},
                               {}},
                    SampleCase{"ofxstatement-de-ing-test_with_saldo_1.csv",
                               ImportFormat::csv,
                               {{{},
                                 {},
                                 9,
                                 0,
                                 {"2018-12-28", -550, "PayDude (Europe) S.a.r.l. et Cie., S .C.A."},
                                 {"2018-12-09", -290, "INFOPAY FISCAL SERVICES GMBH"}}},
                               {}},
                    SampleCase{
                        "ofxstatement-sparkasse-freiburg-simple2.csv",
                        ImportFormat::csv,
                        {{{},
                          {},
                          18,
                          0,
                          {"2018-04-03", -2259,
                           "1u1 Telecom GmbH                                                      "
                           "Elgendorfer Str. 57"},
                          {"2018-03-21", -1649, "KREDITKARTENABRECHNUNG"}}},
                        {}}));

} // namespace
