// SPDX-License-Identifier: GPL-3.0-or-later
// Exported registers: the CSV and QIF texts field by field, and a round trip through the import
// into an empty account that gives the same rows and balances.

#include "import/register_export.h"

#include "expected_rows.h"
#include "import/import_file.h"
#include "import/import_writer.h"
#include "store_fixture.h"

namespace {

// Compares exported registers with literal texts, then feeds them back through the import. The
// small builders take a transaction by value and return it with more fields set, so they nest, and
// a table case reads as one expression. The round trip writes rows into one account with the
// import writer, exports what the store returns, reads that text back and writes it into a second
// account. Amounts are integer cents throughout, so -1234 is -12.34.
RegisterTransaction row(std::string date, std::int64_t amount, std::string payee) {
    RegisterTransaction transaction;
    transaction.transactionDate = std::move(date);
    transaction.amount = amount;
    transaction.payee = std::move(payee);
    return transaction;
}

// Sets all three fields at once and overwrites what was there. An argument of {} leaves its field
// absent, which is how a case gives a memo alone.
RegisterTransaction withDetails(RegisterTransaction transaction,
                                std::optional<std::string> checkNumber,
                                std::optional<std::string> category,
                                std::optional<std::string> memo) {
    transaction.checknumber = std::move(checkNumber);
    transaction.category = std::move(category);
    transaction.comment = std::move(memo);
    return transaction;
}

// Sets only the other account's name. The tables expect it in brackets where the category goes:
// [Savings] in the CSV column, L[Checking] in QIF.
RegisterTransaction transferTo(RegisterTransaction transaction, std::string otherAccount) {
    transaction.sourceTransferName = std::move(otherAccount);
    return transaction;
}

// The QIF table expects this mark to come out as the line C*. The CSV header has no column for it.
RegisterTransaction cleared(RegisterTransaction transaction) {
    transaction.clr = "C";
    return transaction;
}

// Six columns, so a record always has five separators, even when the fields between them are
// empty: a payment with only a payee is 2024-01-05,,Grocer,,,-12.34. Lines end in CR LF, the
// header's included.
constexpr const char* csvHeader = "Date,Check Number,Payee,Category,Memo,Amount\r\n";

// Compares the whole text, header included, so a stray quote, a missing separator or a wrong line
// end fails the case.
TEST(RegisterExportTest, CsvQuotesOnlyWhatNeedsItAndWritesPlainAmounts) {
    struct Case {
        const char* name;
        RegisterTransaction row;
        std::string line;
    };
    // The two rows of 5 cents pin the zero padding and the sign: -5 must give -0.05, although its
    // whole units are 0 and carry no sign. A quote inside a quoted field is doubled. A line break
    // inside one stays the bare LF it was, unlike the CR LF that ends the record.
    const std::vector<Case> cases = {
        {"plain payment", row("2024-01-05", -1234, "Grocer"), "2024-01-05,,Grocer,,,-12.34\r\n"},
        {"deposit of cents", row("2024-01-06", 5, "Interest"), "2024-01-06,,Interest,,,0.05\r\n"},
        {"small payment", row("2024-01-06", -5, "Fee"), "2024-01-06,,Fee,,,-0.05\r\n"},
        {"large amount", row("2024-01-06", 123456789, "Sale"), "2024-01-06,,Sale,,,1234567.89\r\n"},
        {"every field", withDetails(row("2024-02-01", -5000, "Rent"), "1042", "Housing", "Feb"),
         "2024-02-01,1042,Rent,Housing,Feb,-50.00\r\n"},
        {"comma in payee", row("2024-02-02", -100, "Acme, Inc."),
         "2024-02-02,,\"Acme, Inc.\",,,-1.00\r\n"},
        {"quote in memo", withDetails(row("2024-02-03", -100, "Shop"), {}, {}, "the \"big\" one"),
         "2024-02-03,,Shop,,\"the \"\"big\"\" one\",-1.00\r\n"},
        {"line break in memo", withDetails(row("2024-02-04", -100, "Shop"), {}, {}, "one\ntwo"),
         "2024-02-04,,Shop,,\"one\ntwo\",-1.00\r\n"},
        {"non-ASCII payee", row("2024-02-05", -100, "Café Müller"),
         "2024-02-05,,Café Müller,,,-1.00\r\n"},
        {"transfer", transferTo(row("2024-02-06", -2000, "To savings"), "Savings"),
         "2024-02-06,,To savings,[Savings],,-20.00\r\n"},
    };
    for (const auto& [name, transaction, line] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(registerCsvText({transaction}, DisplayFormats{}), csvHeader + line);
    }
    // An empty register still exports its header line.
    EXPECT_EQ(registerCsvText({}, DisplayFormats{}), csvHeader);
}

// With a decimal comma the fields are separated by semicolons, so that a spreadsheet of the
// user's locale splits them; amounts carry no grouping or symbol, so it reads them as numbers.
TEST(RegisterExportTest, CsvWritesDatesAndAmountsInTheUsersFormat) {
    // The symbol, its placement and the grouping mark are set so that the test would see them leak
    // into an amount: -123456 must give -1234,56, not 1.234,56 with a sign or symbol.
    const DisplayFormats euro{.money = {.currencySymbol = "\u20AC",
                                        .symbolPlacement = SymbolPlacement::afterWithSpace,
                                        .decimalMark = ',',
                                        .groupingMark = "."},
                              .dates = DateStyle::dayMonthYearPoints};
    // With a decimal point the comma stays the separator, so only the date order differs from the
    // default text.
    const DisplayFormats american{.money = {.currencySymbol = "$",
                                            .symbolPlacement = SymbolPlacement::before,
                                            .decimalMark = '.',
                                            .groupingMark = ","},
                                  .dates = DateStyle::monthDayYear};
    // The payee holds both separators and is quoted under either format. The memo a;b needs quotes
    // only where the semicolon separates fields.
    const std::vector<RegisterTransaction> rows = {
        row("2024-01-05", -123456, "Grocer"),
        withDetails(row("2024-02-01", 5000, "Acme; Inc., Ltd"), {}, {}, "a;b"),
    };
    EXPECT_EQ(registerCsvText(rows, euro), "Date;Check Number;Payee;Category;Memo;Amount\r\n"
                                           "05.01.2024;;Grocer;;;-1234,56\r\n"
                                           "01.02.2024;;\"Acme; Inc., Ltd\";;\"a;b\";50,00\r\n");
    EXPECT_EQ(registerCsvText(rows, american), "Date,Check Number,Payee,Category,Memo,Amount\r\n"
                                               "01/05/2024,,Grocer,,,-1234.56\r\n"
                                               "02/01/2024,,\"Acme; Inc., Ltd\",,a;b,50.00\r\n");
}

// A QIF text has one type line, then lines that each begin with a field letter, and a ^ that
// closes the record. Absent fields get no line, where CSV leaves an empty column. The function
// takes no display formats: dates are month first and amounts have a decimal point whatever the
// user has chosen.
TEST(RegisterExportTest, QifWritesOneBankRecordPerRowWithTheFieldsItHas) {
    struct Case {
        const char* name;
        RegisterTransaction row;
        std::string record;
    };
    // Each line break character becomes one space, so the CR LF in the payee leaves two spaces and
    // the LF in the memo one. Left in place, a break would start a new line, whose first letter
    // would be read as a field code.
    const std::vector<Case> cases = {
        {"date, amount and payee only", row("2024-03-09", -1234, "Grocer"),
         "D03/09/2024\nT-12.34\nPGrocer\n^\n"},
        {"every field, cleared",
         cleared(withDetails(row("2024-12-31", 250000, "Employer"), "77", "Salary", "December")),
         "D12/31/2024\nT2500.00\nPEmployer\nN77\nLSalary\nMDecember\nC*\n^\n"},
        {"line breaks become spaces",
         withDetails(row("2024-03-10", -100, "Two\r\nlines"), {}, {}, "a\nb"),
         "D03/10/2024\nT-1.00\nPTwo  lines\nMa b\n^\n"},
        {"transfer", transferTo(row("2024-03-11", 2000, "From checking"), "Checking"),
         "D03/11/2024\nT20.00\nPFrom checking\nL[Checking]\n^\n"},
    };
    for (const auto& [name, transaction, record] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(registerQifText({transaction}), "!Type:Bank\n" + record);
    }
}

// A known extension wins over the chosen format, whatever its letter case, and the name is kept as
// typed. Otherwise the extension of the chosen format is appended, even after a foreign one:
// register.txt becomes register.txt.csv.
TEST(RegisterExportTest, TheExtensionDecidesTheFormatAndIsAddedWhenMissing) {
    struct Case {
        const char* fileName;
        // Counts only when the file name has no extension of a known format.
        ExportFormat chosen;
        ExportTarget target;
    };
    // In my.files/csv the only dot belongs to the directory and the bare name csv is no extension,
    // so the chosen .qif is added.
    const std::vector<Case> cases = {
        {"register.csv", ExportFormat::qif, {"register.csv", ExportFormat::csv}},
        {"/home/me/Register.CSV", ExportFormat::csv, {"/home/me/Register.CSV", ExportFormat::csv}},
        {"register.qif", ExportFormat::csv, {"register.qif", ExportFormat::qif}},
        {"my.files/register.Qif", ExportFormat::csv, {"my.files/register.Qif", ExportFormat::qif}},
        {"register", ExportFormat::qif, {"register.qif", ExportFormat::qif}},
        {"register", ExportFormat::csv, {"register.csv", ExportFormat::csv}},
        {"register.txt", ExportFormat::csv, {"register.txt.csv", ExportFormat::csv}},
        {"my.files/csv", ExportFormat::qif, {"my.files/csv.qif", ExportFormat::qif}},
    };
    for (const auto& [fileName, chosen, target] : cases) {
        SCOPED_TRACE(fileName);
        EXPECT_EQ(exportTargetFor(fileName, chosen), target);
    }
}

// Adds nothing to StoreTest; it gives these tests a suite name of their own.
class RegisterRoundTripTest : public StoreTest {};

// Lets the original account be filled by the same writer as the copy. The transfer name and the
// balance are not carried over: no source row here is a transfer, and the store has to supply the
// balances itself.
ImportedRow importedRow(const RegisterTransaction& transaction) {
    ImportedRow imported;
    imported.date = transaction.transactionDate;
    imported.amountCents = transaction.amount;
    imported.payee = transaction.payee;
    imported.checkNumber = transaction.checknumber;
    imported.category = transaction.category;
    imported.memo = transaction.comment;
    imported.cleared = transaction.isCleared();
    return imported;
}

// What a register row must keep through an export and an import: everything but its id (and
// the cleared mark where the format has none).
struct KeptValues {
    std::string date;
    std::optional<std::string> checkNumber;
    std::string payee;
    std::optional<std::string> category;
    std::optional<std::string> memo;
    std::int64_t amount;
    std::int64_t balance;
    bool cleared;
    // The defaulted comparison covers all members, so a field added to the struct is checked as
    // soon as keptValues fills it.
    bool operator==(const KeptValues&) const = default;
};

// Without the cleared mark every row reports false, on both sides of the comparison, so the mark
// drops out of it. The values are given by position, and a swap of category and memo would still
// compile: keep the order of the struct.
std::vector<KeptValues> keptValues(const std::vector<RegisterTransaction>& rows,
                                   bool withClearedMark) {
    std::vector<KeptValues> values;
    for (const auto& row : rows) {
        values.push_back({row.transactionDate, row.checknumber, row.payee, row.category,
                          row.comment, row.amount, row.balance,
                          withClearedMark && row.isCleared()});
    }
    return values;
}

// Runs the same five rows through three passes, each with a fresh database.
TEST_F(RegisterRoundTripTest, AnExportedRegisterImportsIntoAnEmptyAccountAsTheSameRows) {
    // One date holds a deposit and a payment, which the register orders by direction; every other
    // date has one row, so both registers list the rows in the same order.
    const std::vector<RegisterTransaction> source = {
        cleared(withDetails(row("2024-01-02", 250000, "Employer"), {}, "Salary", "January")),
        withDetails(row("2024-01-02", -1234, "Acme, Inc."), "1001", "Groceries", {}),
        withDetails(row("2024-01-13", -89900, "Landlord"), "1002", "Rent", "the \"flat\", Jan"),
        cleared(row("2024-02-29", -5, "Bank fee")),
        withDetails(row("2024-03-04", 1999, "Café Müller"), {}, {}, "refund;\nthanks"),
    };
    // CSV in the default format and in one with a decimal comma and dates day first, as a
    // spreadsheet of such a locale reads them; QIF keeps its own.
    const DisplayFormats euro{.money = {.currencySymbol = "\u20AC",
                                        .symbolPlacement = SymbolPlacement::afterWithSpace,
                                        .decimalMark = ',',
                                        .groupingMark = "."},
                              .dates = DateStyle::dayMonthYearPoints};
    // The QIF pass is given the euro format on purpose: its comma and its day-first dates must not
    // reach the QIF text.
    for (const auto& [format, formats] :
         {std::pair{ExportFormat::csv, DisplayFormats{}}, std::pair{ExportFormat::csv, euro},
          std::pair{ExportFormat::qif, euro}}) {
        SCOPED_TRACE(format == ExportFormat::csv ? "CSV" : "QIF");
        SCOPED_TRACE(formats.money.currencySymbol);
        // Rows and accounts left from the pass before would otherwise add to this pass's registers
        // and balances.
        resetDatabase();
        addAccount("original", "Original");
        addAccount("copy", "Copy");
        std::vector<ImportedRow> typed;
        for (const auto& transaction : source) {
            typed.push_back(importedRow(transaction));
        }
        // Stops the test when a row is not written. It would be missing from both registers, and
        // comparing the two would not show it.
        ASSERT_EQ(writeImportedRows("original", typed).written, source.size());

        const auto exported = LocalDbService::getLocalTransactions("original");
        // The reader gets the text alone, with no word of the format or the user's settings, so it
        // has to work out separator, decimal mark and date order. The row of 13 January helps:
        // 13.01.2024 can only be day first.
        const ImportedFile file = readImportFile(registerExportText(exported, format, formats));
        // Compared with an empty list rather than tested for emptiness, so that a failure prints
        // the errors themselves.
        EXPECT_EQ(file.errors, std::vector<std::string>{});
        const ImportWriteResult written = writeImportedRows("copy", onlyRows(file));
        EXPECT_EQ(written.error, std::nullopt);

        const bool formatKeepsClearedMark = format == ExportFormat::qif;
        // Taken from the exported register and not from the source rows, which have no balances.
        auto expected = keptValues(exported, formatKeepsClearedMark);
        // A memo's line break is kept by CSV's quotes; QIF has one line per field.
        if (format == ExportFormat::qif) {
            // Relies on the row of 2024-03-04, the latest date, being listed last. Its memo was
            // "refund;", a line break and "thanks".
            expected.back().memo = "refund; thanks";
        }
        EXPECT_EQ(keptValues(LocalDbService::getLocalTransactions("copy"), formatKeepsClearedMark),
                  expected);
        EXPECT_EQ(currentBalance("copy"), currentBalance("original"));
        // A fixed sum, 160860 cents, since two accounts that are wrong in the same way would pass
        // the line above.
        EXPECT_EQ(currentBalance("copy"), 250000 - 1234 - 89900 - 5 + 1999);
    }
}

} // namespace
