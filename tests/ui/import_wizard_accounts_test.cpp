// SPDX-License-Identifier: GPL-3.0-or-later
// The import wizard with a file of several accounts, each sent where the user says, and the end
// of every import: a summary per account, then the register with the rows just written until
// Clear Search shows them all.

#include "import_export_fixture.h"
#include "ui/import_preview_model.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// A bank's download of every account: checking and savings statements, a credit card statement
// without transactions, and a brokerage's cash row.
constexpr const char* everyAccountOfx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?OFX OFXHEADER=\"200\" VERSION=\"211\"?>\n"
    "<OFX><BANKMSGSRSV1>"
    "<STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>9100</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE>"
    "</BANKACCTFROM><BANKTRANLIST>"
    "<STMTTRN><DTPOSTED>20240305</DTPOSTED><TRNAMT>-12.50</TRNAMT><FITID>C1</FITID>"
    "<NAME>Grocer</NAME></STMTTRN>"
    "<STMTTRN><DTPOSTED>20240306</DTPOSTED><TRNAMT>-4.20</TRNAMT><FITID>C2</FITID>"
    "<NAME>Cafe</NAME></STMTTRN>"
    "</BANKTRANLIST></STMTRS></STMTTRNRS>"
    "<STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID>9200</ACCTID><ACCTTYPE>SAVINGS</ACCTTYPE>"
    "</BANKACCTFROM><BANKTRANLIST>"
    "<STMTTRN><DTPOSTED>20240331</DTPOSTED><TRNAMT>3.10</TRNAMT><FITID>S1</FITID>"
    "<NAME>Interest</NAME></STMTTRN>"
    "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1>"
    "<CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CCACCTFROM><ACCTID>4410</ACCTID></CCACCTFROM>"
    "<BANKTRANLIST></BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1>"
    "<INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><INVACCTFROM><BROKERID>broker.example</BROKERID>"
    "<ACCTID>X77</ACCTID></INVACCTFROM><INVTRANLIST>"
    "<INVBANKTRAN><STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20240315</DTPOSTED>"
    "<TRNAMT>250.00</TRNAMT><FITID>B1</FITID><NAME>Dividend cash</NAME></STMTTRN>"
    "<SUBACCTFUND>CASH</SUBACCTFUND></INVBANKTRAN>"
    "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1></OFX>\n";

// Tests with a file of several accounts, whose widgets carry the account's position in the file at
// the end of their names, counted from 0. The lookups take the wizard as an argument, as one test
// opens two in turn.
class ImportWizardAccountsTest : public ImportExportTest {
protected:
    // Called after a click on Close or Cancel, as the flow cannot be awaited to its end while the
    // wizard still waits for the user. The events left over run before the test looks at the
    // window and the store.
    void finish(QCoro::Task<>& flow) {
        awaitFlow(flow);
        letEventsRun();
    }
    // The combo that says where one account of the file goes: position 3, the brokerage, is
    // "fileAccountTarget3".
    static QComboBox* target(QDialog* wizard, int fileAccount) {
        return child<QComboBox>(wizard,
                                ("fileAccountTarget" + std::to_string(fileAccount)).c_str());
    }
    // A missing label gives an empty text, so the comparison fails instead of the test crashing.
    static std::string text(QDialog* wizard, const std::string& objectName) {
        auto* label = child<QLabel>(wizard, objectName.c_str());
        return label ? label->text().toStdString() : std::string();
    }
    static void choose(QComboBox* combo, const char* text) {
        ASSERT_NE(combo, nullptr);
        // findText matches the whole text and gives -1 when there is none. Passing that on would
        // clear the combo, so the choice stops here instead.
        const int index = combo->findText(QString::fromUtf8(text));
        ASSERT_GE(index, 0) << text;
        combo->setCurrentIndex(index);
    }
    // The id of the first account with this name, or an empty string. An account made by the
    // import gets its id there, so the test can find it by name alone.
    std::string accountIdNamed(const std::string& name) {
        for (const auto& account : LocalDbService::getLocalAccounts()) {
            if (account.name == name) {
                return account.id;
            }
        }
        return {};
    }
};

// Sends four accounts of one file to an existing account, a new one, nowhere, and another existing
// one, then follows them through the preview, the summary and the store. A second import of the
// same file shows that the targets and rows are recognised.
TEST_F(ImportWizardAccountsTest, EachAccountOfTheFileGoesWhereTheUserSendsIt) {
    addAccount("chk", "Checking");
    addAccount("brk", "Broker cash", "brokerage");
    openWindow();
    QCoro::Task<> flow;
    QDialog* wizard = openWizardFor(flow, writeFile("download.ofx", everyAccountOfx));
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(child<QComboBox>(wizard, "importAccountCombo"), nullptr)
        << "one account is chosen for a file of several";

    // Each account with its number, kind and rows; a new account for each with rows, the credit
    // card without rows left out.
    const std::vector<std::pair<std::string, std::string>> listed = {
        {"Checking 9100 (checking, 2 rows)", "New account"},
        {"Savings 9200 (savings, 1 row)", "New account"},
        {"Credit card 4410 (credit card, 0 rows)", "Skip"},
        {"Brokerage X77 (brokerage, 1 row)", "New account"}};
    // The position in the list is the position in the file, and so the number in the widgets'
    // names.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(text(wizard, "fileAccountLabel" + std::to_string(i)), listed[i].first);
        EXPECT_EQ(target(wizard, static_cast<int>(i))->currentText().toStdString(),
                  listed[i].second);
    }
    // The proposed name of a new account is its kind and number, and its type comes from the file.
    EXPECT_EQ(child<QLineEdit>(wizard, "fileAccountName1")->text().toStdString(), "Savings 9200");
    EXPECT_EQ(child<QLineEdit>(wizard, "fileAccountType1")->text().toStdString(), "savings");
    // The name field belongs to a new account: it exists for the skipped card but is hidden, and
    // it hides for account 0 as well once an existing account is chosen below.
    EXPECT_FALSE(child<QLineEdit>(wizard, "fileAccountName2")->isVisible());

    // The savings stay on "New account" and the card on "Skip", so three of the four accounts
    // reach the preview.
    choose(target(wizard, 0), "Checking");
    choose(target(wizard, 3), "Broker cash");
    EXPECT_FALSE(child<QLineEdit>(wizard, "fileAccountName0")->isVisible());
    showPreview(wizard);

    // One preview per account imported, each against its own account.
    auto* accounts = child<QComboBox>(wizard, "previewAccountCombo");
    ASSERT_NE(accounts, nullptr);
    ASSERT_EQ(accounts->count(), 3);
    // The preview's list leaves out skipped accounts, so its positions differ from the file's: the
    // brokerage is 3 in the file but 2 here.
    EXPECT_EQ(accounts->itemText(1).toStdString(),
              "Savings 9200 (savings, 1 row) \u2192 Savings 9200");
    // The preview opens on the first account. Choosing another one changes the rows and the
    // summary line, and previewColumn asks the table for its model anew on each call.
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::payeeColumn),
              (std::vector<std::string>{"Grocer", "Cafe"}));
    EXPECT_EQ(labelText("importSummaryLabel"), "2 rows: 2 new, 0 duplicates, 0 errors");
    accounts->setCurrentIndex(2);
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::payeeColumn),
              std::vector<std::string>{"Dividend cash"});
    EXPECT_EQ(labelText("importSummaryLabel"), "1 row: 1 new, 0 duplicates, 0 errors");

    // One paragraph per account in the file's order, the skipped one included. The savings are
    // written too, although their rows were never opened in the preview.
    EXPECT_EQ(importAndReadSummary(wizard),
              "Checking 9100 (checking, 2 rows) \u2192 Checking: 2 rows written, 0 duplicates "
              "skipped, 0 rows refused\n\n"
              "Savings 9200 (savings, 1 row) \u2192 Savings 9200: 1 row written, 0 duplicates "
              "skipped, 0 rows refused\n\n"
              "Credit card 4410 (credit card, 0 rows): skipped\n\n"
              "Brokerage X77 (brokerage, 1 row) \u2192 Broker cash: 1 row written, 0 duplicates "
              "skipped, 0 rows refused");
    clickButton(wizard, "Close");
    finish(flow);

    EXPECT_EQ(storedPayees("chk"), (std::vector<std::string>{"Grocer", "Cafe"}));
    EXPECT_EQ(storedPayees("brk"), std::vector<std::string>{"Dividend cash"});
    const std::string savings = accountIdNamed("Savings 9200");
    // The id goes into the SQL text below, so the test stops here if the account was not made.
    ASSERT_NE(savings, "");
    EXPECT_EQ(storedPayees(savings), std::vector<std::string>{"Interest"});
    EXPECT_EQ(queryText("SELECT account_type FROM accounts WHERE id = '" + savings + "'"),
              "savings");
    // The two added above and the new savings account make three; a fourth would be the card.
    EXPECT_EQ(LocalDbService::getLocalAccounts().size(), 3u) << "the skipped account was made";
    // Not the order of adding: Checking was added before Broker cash.
    EXPECT_EQ(accountTileNames(),
              (std::vector<std::string>{"Broker cash", "Checking", "Savings 9200"}));

    // The same download again: each account goes where the first import put it, and every row
    // is known.
    QDialog* again = openWizardFor(flow, writeFile("download.ofx", everyAccountOfx));
    ASSERT_NE(again, nullptr);
    // The savings target is the one checked as remembered, since the first import created that
    // account. The other two are set by hand.
    EXPECT_EQ(target(again, 1)->currentText().toStdString(), "Savings 9200");
    choose(target(again, 0), "Checking");
    // With the brokerage and the card skipped, the preview holds checking at 0 and savings at 1.
    choose(target(again, 3), "Skip");
    showPreview(again);
    EXPECT_EQ(previewColumn(again, ImportPreviewModel::statusColumn),
              (std::vector<std::string>{"duplicate", "duplicate"}));
    child<QComboBox>(again, "previewAccountCombo")->setCurrentIndex(1);
    EXPECT_EQ(previewColumn(again, ImportPreviewModel::statusColumn),
              std::vector<std::string>{"duplicate"});
    clickButton(again, "Cancel");
    finish(flow);
}

// Imports four rows into an account that already holds two, so that written, known and refused
// rows all occur. Then it checks that the register is narrowed to the written rows and that Clear
// Search brings back the rest.
TEST_F(ImportWizardAccountsTest, TheRegisterShowsTheRowsJustImportedUntilClearSearch) {
    addAccount("chk", "Checking");
    addRegisterRow({.id = "rent",
                    .accountId = "chk",
                    .date = "2024-02-01",
                    .payee = "Landlord",
                    .amount = -90000,
                    .balance = -90000});
    addRegisterRow({.id = "grocer",
                    .accountId = "chk",
                    .date = "2024-03-02",
                    .payee = "Grocer",
                    .amount = -1250,
                    .balance = -91250,
                    .createdAt = "2024-03-02T10:00:00.000"});
    // Amounts are in cents: the rent of -90000 and the grocer's -1250 make -91250, the balance of
    // the last row.
    setAccountBalance("chk", -91250);
    openWindow();
    QCoro::Task<> flow;
    QDialog* wizard = openWizardFor(
        flow, writeFile("march.csv", "Date,Payee,Amount\n2024-03-01,Employer,2500.00\n"
                                     "2024-03-02,Grocer,-12.50\n2024-03-03,Cafe,-4.20\n"
                                     "2024-03-04,Broken,lots\n"));
    ASSERT_NE(wizard, nullptr);
    showPreview(wizard);
    EXPECT_EQ(importAndReadSummary(wizard),
              "Checking: 2 rows written, 1 duplicate skipped, 1 row refused\n"
              "    Line 5: Not an amount: lots");
    clickButton(wizard, "Close");
    finish(flow);

    // The two rows just written, although the account now holds four.
    EXPECT_EQ(registerRowCount(), 2);
    EXPECT_EQ(cellText(0, RegisterColumn::payee), "Employer");
    EXPECT_EQ(cellText(1, RegisterColumn::payee), "Cafe");
    // The total covers the rows shown, not the account: 2500.00 - 4.20 = 2495.80.
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 2 matching transactions, total $2495.80");
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current (1)");
    EXPECT_EQ(labelText("transientMessage"),
              "Showing the rows just imported. Clear Search shows the whole register.");

    // The dialog belongs to a flow of its own, kept in a variable so that it can be awaited after
    // the click has closed it.
    auto clearing = showTransactionSearchDialog(window->flowHost(), window->registerController());
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("transactionSearchDialog"); }));
    clickButton(shownDialog("transactionSearchDialog"), "Clear Search");
    awaitFlow(clearing);
    letEventsRun();
    // Two earlier rows and two imported ones. The duplicate and the refused row added nothing.
    EXPECT_EQ(registerRowCount(), 4);
    EXPECT_FALSE(isShown("filterLineLabel"));
}

} // namespace
