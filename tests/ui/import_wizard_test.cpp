// SPDX-License-Identifier: GPL-3.0-or-later
// The import wizard as a user meets it: the preview's status marks and ticks, what confirm and
// cancel write, the CSV reading choices, and the first start without any account.

#include "import_export_fixture.h"
#include "ui/import_preview_model.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

namespace {

// Five rows against an account that holds the grocer's row already: one duplicate and one row
// whose date cannot be read.
constexpr const char* statementCsv = "Date,Payee,Amount,Memo\n"
                                     "2024-03-01,Employer,2500.00,March\n"
                                     "2024-03-02,Grocer,-12.50,\n"
                                     "2024-03-03,Cafe,-4.20,\n"
                                     "the third,Broken,-1.00,\n"
                                     "2024-03-04,Bookshop,-30.00,novel\n";

// Tests of the whole way from the file to the store and the register. Most import statementCsv,
// whose grocer's row is a duplicate or new depending on whether addCheckingWithGrocer ran first.
class ImportWizardTest : public ImportExportTest {
protected:
    // The stored row has the date, payee and amount of the statement's grocer (-12.50 is -1250
    // cents), which makes that line a duplicate. The account's balance is set to match, so that
    // sums after an import start from -1250.
    void addCheckingWithGrocer() {
        addAccount("chk", "Checking");
        addRegisterRow({.id = "grocer",
                        .accountId = "chk",
                        .date = "2024-03-02",
                        .payee = "Grocer",
                        .amount = -1250,
                        .balance = -1250});
        setAccountBalance("chk", -1250);
    }

    // For tests that hold the flow themselves, after the wizard was closed by a button. Where the
    // window started the flow, there is no task to await and the test waits for what it shows.
    void finish(QCoro::Task<>& flow) {
        awaitFlow(flow);
        letEventsRun();
    }
};

// Changes two of the ticks the preview proposes and checks that the ticks, not the statuses,
// decide what is written.
TEST_F(ImportWizardTest, ThePreviewMarksEachRowAndConfirmWritesTheTickedOnes) {
    addCheckingWithGrocer();
    openWindow();
    QCoro::Task<> flow;
    QDialog* wizard = openWizardFor(flow, writeFile("statement.csv", statementCsv));
    ASSERT_NE(wizard, nullptr);
    // The store's single account is already chosen.
    EXPECT_EQ(child<QComboBox>(wizard, "importAccountCombo")->currentText().toStdString(),
              "Checking");
    showPreview(wizard);

    EXPECT_EQ(labelText("importSummaryLabel"), "5 rows: 3 new, 1 duplicate, 1 error");
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::payeeColumn),
              (std::vector<std::string>{"Employer", "Grocer", "Cafe", "Broken", "Bookshop"}));
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::statusColumn),
              (std::vector<std::string>{"new", "duplicate", "new", "error", "new"}));
    const auto reasons = previewColumn(wizard, ImportPreviewModel::reasonColumn);
    EXPECT_EQ(reasons[0], "");
    EXPECT_EQ(reasons[1], "The account has a row of the same date, amount and payee");
    EXPECT_NE(reasons[3], "");
    // New rows start ticked and the duplicate unticked. The row in error has no box, as there is
    // no date to write it with.
    EXPECT_EQ(previewTicks(wizard),
              (std::vector<std::string>{"ticked", "unticked", "ticked", "-", "ticked"}));
    EXPECT_FALSE(setTicked(wizard, 3, true)) << "a row in error was ticked";

    // The duplicate is taken after all, the cafe left out.
    EXPECT_TRUE(setTicked(wizard, 1, true));
    EXPECT_TRUE(setTicked(wizard, 2, false));
    EXPECT_EQ(importAndReadSummary(wizard),
              "Checking: 3 rows written, 0 duplicates skipped, 1 row refused, 1 new row left out\n"
              "    Line 5: Unreadable date: the third");
    clickButton(wizard, "Close");
    finish(flow);

    EXPECT_EQ(shownDialog("importDialog"), nullptr);
    // One grocer was there before and one was imported.
    EXPECT_EQ(storedPayees("chk"),
              (std::vector<std::string>{"Employer", "Grocer", "Grocer", "Bookshop"}));
    // The earlier -12.50 and the three rows written: 250000 - 1250 - 1250 - 3000 = 244500 cents.
    EXPECT_EQ(storedAccountBalance("chk"), 250000 - 1250 - 1250 - 3000);
    // One item for each written row; the row set up by the test is not in the queue.
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 3);
    for (const auto& item : LocalDbService::getPendingSyncItems()) {
        EXPECT_EQ(item.action, "create");
        EXPECT_EQ(item.entityType, "transaction");
    }
    // The register shows what was written.
    EXPECT_EQ(registerRowCount(), 3);
    EXPECT_EQ(cellText(2, RegisterColumn::payee), "Bookshop");
}

// Rows are written in chunks of 500, each kept or dropped as a whole. The test makes one row fail
// and checks that the message, the rows, the queue and the balance agree on how far the import
// got.
TEST_F(ImportWizardTest, AWriteThatFailsPartwaySaysHowFarItGot) {
    addAccount("chk", "Checking");
    // The trigger makes the insert of this one payee fail inside SQLite. Its message "refused" is
    // the reason shown in the summary.
    exec("CREATE TRIGGER refuse BEFORE INSERT ON transactions WHEN NEW.payee = 'Refused' "
         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The refused row is in the second chunk of rows: the first chunk stays written.
    std::string csv = "Date,Payee,Amount\n";
    // Row 700, counted from 0, falls into the chunk from 500 to 999. The 200 good rows before it
    // in that chunk are dropped with it, and the last 200 are not tried. The other rows are all
    // alike, yet none is a duplicate: rows of one file are not held against each other.
    for (int row = 0; row < 1200; ++row) {
        csv += "2024-05-01," + std::string(row == 700 ? "Refused" : "Shop") + ",-1.00\n";
    }
    openWindow();
    QCoro::Task<> flow;
    QDialog* wizard = openWizardFor(flow, writeFile("long.csv", csv));
    ASSERT_NE(wizard, nullptr);
    showPreview(wizard);
    EXPECT_EQ(importAndReadSummary(wizard),
              "Checking: 500 of 1200 rows written; the rest were not, because: refused, 0 "
              "duplicates skipped, 0 rows refused");
    // Rows, queue and balance stop at the same point: 500 rows, 500 items, and 500 times -100
    // cents.
    EXPECT_EQ(LocalDbService::transactionCount(), 500);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 500);
    EXPECT_EQ(storedAccountBalance("chk"), -50000);
    clickButton(wizard, "Close");
    finish(flow);
    EXPECT_EQ(registerRowCount(), 500);
}

// Cancels once on the page of choices and once at the preview, where the rows are already read and
// ticked. In both cases the store must look as it did before.
TEST_F(ImportWizardTest, CancelWritesNothingOnEitherPage) {
    for (const bool atPreview : {false, true}) {
        SCOPED_TRACE(atPreview ? "at the preview" : "at the choices");
        addCheckingWithGrocer();
        openWindow();
        QCoro::Task<> flow;
        QDialog* wizard = openWizardFor(flow, writeFile("statement.csv", statementCsv));
        ASSERT_NE(wizard, nullptr);
        if (atPreview) {
            showPreview(wizard);
        }
        clickButton(wizard, "Cancel");
        finish(flow);

        EXPECT_EQ(shownDialog("importDialog"), nullptr);
        EXPECT_EQ(storedPayees("chk"), std::vector<std::string>{"Grocer"});
        EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
        // The next round adds the same account and row again, so it needs an empty store.
        closeWindowAndResetStore();
    }
}

// The first half compares the choices with the file, the second goes back from the preview and
// changes one, to show that the file is read anew.
TEST_F(ImportWizardTest, TheCsvChoicesShowWhatWasDetectedAndChangeWhatIsRead) {
    addAccount("chk", "Checking");
    openWindow();
    QCoro::Task<> flow;
    // A German bank's download: semicolons, decimal commas, day-first dates, separate columns
    // for money out and in.
    QDialog* wizard =
        openWizardFor(flow, writeFile("umsatz.csv", "Buchungstag;Empfänger;Soll;Haben\n"
                                                    "03.04.2024;Miete;850,00;\n"
                                                    "05.04.2024;Gehalt;;2.100,50\n"));
    ASSERT_NE(wizard, nullptr);
    // Every date reads both ways; day first, as the bank writes them.
    QTest::mouseClick(child<QRadioButton>(wizard, "dayFirstButton"), Qt::LeftButton);
    const auto comboText = [wizard](const char* name) {
        return child<QComboBox>(wizard, name)->currentText().toStdString();
    };
    EXPECT_EQ(comboText("encodingCombo"), "UTF-8");
    EXPECT_EQ(comboText("delimiterCombo"), "Semicolon");
    EXPECT_EQ(comboText("decimalMarkCombo"), "Comma (1.234,56)");
    EXPECT_EQ(comboText("dateOrderCombo"), "DD/MM/YYYY");
    EXPECT_EQ(comboText("dateColumnCombo"), "Buchungstag");
    EXPECT_EQ(comboText("payeeColumnCombo"), "Empfänger");
    // Money out and in have columns of their own, so there is no single amount column to name.
    EXPECT_EQ(comboText("amountColumnCombo"), "(none)");
    EXPECT_EQ(comboText("paymentColumnCombo"), "Soll");
    EXPECT_EQ(comboText("depositColumnCombo"), "Haben");
    showPreview(wizard);
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::dateColumn),
              (std::vector<std::string>{"2024-04-03", "2024-04-05"}));
    // Soll holds 850,00 without a sign, and the payment column makes it negative. Haben's 2.100,50
    // stays positive, with its dot read as the thousands mark.
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::amountColumn),
              (std::vector<std::string>{"-$850.00", "$2100.50"}));

    // Read month first, the same file gives other dates.
    clickButton(wizard, "Back");
    auto* dateOrder = child<QComboBox>(wizard, "dateOrderCombo");
    // The combo changes the order that the radio button set before. 03.04. now reads as 4 March
    // and 05.04. as 4 May.
    dateOrder->setCurrentIndex(dateOrder->findText(QStringLiteral("MM/DD/YYYY")));
    showPreview(wizard);
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::dateColumn),
              (std::vector<std::string>{"2024-03-04", "2024-05-04"}));
    clickButton(wizard, "Cancel");
    finish(flow);
}

// Goes the whole way from an empty store through the panel's Import button and the file dialog.
// The wizard has to make the account itself, and the panel gives way to the account list
// afterwards.
TEST_F(ImportWizardTest, WithoutAccountsThePanelOffersToAddOneOrToImportIntoANewOne) {
    openWindow();
    ASSERT_TRUE(isShown("firstStartEntries"));
    EXPECT_FALSE(accountList()->isVisible());

    clickButton(find<QWidget>("firstStartEntries"), "Import...");
    chooseInFileDialog("importFileDialog", writeFile("Household.csv", statementCsv));
    QDialog* wizard = waitForWizard();
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(child<QComboBox>(wizard, "importAccountCombo")->currentText().toStdString(),
              "New account");
    // The name proposed is the file's name without its ending.
    EXPECT_EQ(child<QLineEdit>(wizard, "newAccountNameField")->text().toStdString(), "Household");
    showPreview(wizard);
    // The grocer's row is new this time, as an account not yet made holds nothing to repeat.
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::statusColumn),
              (std::vector<std::string>{"new", "new", "new", "error", "new"}));
    importAndReadSummary(wizard);
    clickButton(wizard, "Close");
    // The flow began with the click, so the test waits for what it shows last: the new account's
    // register.
    EXPECT_TRUE(QTest::qWaitFor([this] { return registerRowCount() == 4; }, 10000));
    letEventsRun();
    EXPECT_EQ(shownDialog("importDialog"), nullptr);

    const auto accounts = LocalDbService::getLocalAccounts();
    // Stops here if the count is wrong, since accounts[0] is read below.
    ASSERT_EQ(accounts.size(), 1u);
    EXPECT_EQ(accounts[0].name, "Household");
    EXPECT_EQ(accounts[0].accountType, "checking");
    // The account itself is queued once, under its own id.
    EXPECT_EQ(queueItemsFor(accounts[0].id).size(), 1u) << "the new account is not queued";
    EXPECT_EQ(storedPayees(accounts[0].id),
              (std::vector<std::string>{"Employer", "Grocer", "Cafe", "Bookshop"}));
    EXPECT_EQ(accountTileNames(), std::vector<std::string>{"Household"});
    EXPECT_TRUE(accountList()->isVisible());
    EXPECT_FALSE(isShown("firstStartEntries"));
    EXPECT_EQ(registerRowCount(), 4);
}

// Takes the panel's other entry, which opens the form directly without the accounts dialog around
// it.
TEST_F(ImportWizardTest, AddAccountOnTheEmptyPanelOpensTheAddForm) {
    openWindow();
    clickButton(find<QWidget>("firstStartEntries"), "Add Account");
    QDialog* form = shownDialog("accountFormDialog");
    ASSERT_NE(form, nullptr);
    QTest::keyClicks(child<QLineEdit>(form, "accountNameField"), QStringLiteral("Wallet"));
    clickButton(form, "Save");
    EXPECT_EQ(shownDialog("accountsDialog"), nullptr) << "the form alone, then the register";

    // The tile appears some time after Save, so the test waits for the list to hold exactly this
    // name.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return accountTileNames() == std::vector<std::string>{"Wallet"}; }));
    letEventsRun();
    EXPECT_TRUE(accountList()->isVisible());
    EXPECT_FALSE(isShown("firstStartEntries"));
}

// Plays a drag by hand with the two events a window gets: the enter, which it must accept, and the
// drop, which opens the wizard.
TEST_F(ImportWizardTest, AFileDroppedOnTheWindowOpensTheWizard) {
    addCheckingWithGrocer();
    openWindow();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(writeFile("dropped.csv", statementCsv))});
    // The events point to `data` and do not own it. sendEvent delivers them before it returns, so
    // a local object lives long enough.
    QDragEnterEvent enter(QPoint(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    // A real drag delivers no drop to a window that refused the enter. Here the drop is sent in
    // any case, so the answer has to be checked by itself.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);

    // The window began this flow, so the test waits for the wizard to appear and, after Cancel,
    // lets the events run instead of awaiting a task.
    QDialog* wizard = waitForWizard();
    ASSERT_NE(wizard, nullptr);
    // Looks for the file's name within the label, whatever text stands around it.
    EXPECT_NE(
        child<QLabel>(wizard, "importFileLabel")->text().indexOf(QStringLiteral("dropped.csv")),
        -1);
    clickButton(wizard, "Cancel");
    letEventsRun();
}

} // namespace
