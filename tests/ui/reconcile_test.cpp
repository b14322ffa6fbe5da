// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_screen_fixture.h"
#include "rules/register_colors.h"
#include "ui/register_table_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <nlohmann/json.hpp>

namespace {

class ReconcileTest : public MainScreenTest {
protected:
    // Checking, reconciled with January (ending 945.00 = pay + rent): a check of 40.00 left
    // outstanding, a gift cleared by hand since, a power bill open, and a cleared fee in March.
    void arrangeCheckingAccount() {
        addAccount("chk", "Checking");
        setAccountBalance("chk", 106700);
        const RowSpec rows[] = {
            {.id = "pay",
             .accountId = "chk",
             .date = "2024-01-05",
             .payee = "Pay",
             .amount = 100000,
             .balance = 100000,
             .clr = "C"},
            {.id = "rent",
             .accountId = "chk",
             .date = "2024-01-10",
             .payee = "Rent",
             .amount = -5500,
             .balance = 94500,
             .clr = "c"},
            {.id = "check",
             .accountId = "chk",
             .date = "2024-01-20",
             .payee = "Check 101",
             .amount = -4000,
             .balance = 90500},
            {.id = "gift",
             .accountId = "chk",
             .date = "2024-02-03",
             .payee = "Gift",
             .amount = 20000,
             .balance = 110500,
             .clr = "C"},
            {.id = "power",
             .accountId = "chk",
             .date = "2024-02-10",
             .payee = "Power",
             .amount = -3000,
             .balance = 107500},
            {.id = "fee",
             .accountId = "chk",
             .date = "2024-03-05",
             .payee = "Fee",
             .amount = -800,
             .balance = 106700,
             .clr = "C"},
        };
        for (const auto& row : rows) {
            addRegisterRow(row);
        }
        LocalDbService::recordReconcileStatement(
            "chk", {.statementDate = "2024-01-31", .endingBalance = 94500, .finishedAt = "x"});
    }

    // Starts the reconcile flow and waits for its view.
    QDialog* openReconcile() {
        flow.emplace(showReconcileDialog(window->flowHost(), window->registerController()));
        EXPECT_TRUE(QTest::qWaitFor([this] { return reconcileDialog() != nullptr; }));
        return reconcileDialog();
    }
    // Waits until the view has closed and what it handed back is written and shown.
    void awaitReconcile() {
        ASSERT_TRUE(flow.has_value());
        awaitFlow(*flow);
        EXPECT_EQ(reconcileDialog(), nullptr);
        letEventsRun();
    }
    QDialog* reconcileDialog() const { return shownDialog("reconcileDialog"); }

    // Presses Alt and the key: a button's mnemonic, which works in the active window only. An
    // offscreen display may hand activation back to the window late, so the view is activated
    // right before. (qWaitForWindowActive would not do: a dialog counts as active while the
    // window it belongs to is.)
    static void pressMnemonic(QDialog* dialog, Qt::Key key) {
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
        QTest::keyClick(dialog, key, Qt::AltModifier);
    }

    static void type(QDialog* dialog, const char* objectName, const char* text) {
        auto* field = child<QLineEdit>(dialog, objectName);
        ASSERT_NE(field, nullptr) << objectName;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(text));
    }
    static std::string text(QDialog* dialog, const char* objectName) {
        const auto* label = child<QLabel>(dialog, objectName);
        return label && label->isVisible() ? label->text().toStdString() : std::string();
    }
    static QColor colour(QDialog* dialog, const char* objectName) {
        return child<QLabel>(dialog, objectName)->palette().color(QPalette::WindowText);
    }
    static QPushButton* button(QDialog* dialog, const char* objectName) {
        return child<QPushButton>(dialog, objectName);
    }
    static QTableView* rowsTable(QDialog* dialog) {
        return child<QTableView>(dialog, "reconcileRowsTable");
    }
    static std::vector<std::string> listedPayees(QDialog* dialog) {
        const auto* model = rowsTable(dialog)->model();
        std::vector<std::string> payees;
        for (int row = 0; row < model->rowCount(); ++row) {
            payees.push_back(model->index(row, 3).data().toString().toStdString());
        }
        return payees;
    }
    static bool isTicked(QDialog* dialog, int row) {
        return rowsTable(dialog)->model()->index(row, 0).data(Qt::CheckStateRole).toInt() ==
               Qt::Checked;
    }
    // Moves to the row with the keyboard and ticks it with Space.
    static void tickWithSpace(QDialog* dialog, int row) {
        QTableView* table = rowsTable(dialog);
        table->setFocus();
        table->setCurrentIndex(table->model()->index(0, 1));
        for (int step = 0; step < row; ++step) {
            QTest::keyClick(table, Qt::Key_Down);
        }
        QTest::keyClick(table, Qt::Key_Space);
    }
    // The figures line: cleared balance, statement balance, difference.
    static std::vector<std::string> figures(QDialog* dialog) {
        return {text(dialog, "clearedBalanceLabel"), text(dialog, "statementBalanceLabel"),
                text(dialog, "differenceLabel")};
    }

    std::string rowClr(int row) {
        return std::string(cellData(row, RegisterColumn::clr, Qt::CheckStateRole).toInt() ==
                                   Qt::Checked
                               ? "cleared"
                               : "open") +
               (cellData(row, RegisterColumn::clr, RegisterTableModel::reconciledRole).toBool()
                    ? "+reconciled"
                    : "");
    }
    std::vector<std::string> registerMarks() {
        std::vector<std::string> marks;
        for (int row = 0; row < registerRowCount(); ++row) {
            marks.push_back(cellText(row, RegisterColumn::payee) + ":" + rowClr(row));
        }
        return marks;
    }
    std::optional<QCoro::Task<>> flow;

    std::int64_t statementCount() {
        return queryInteger("SELECT COUNT(*) FROM reconcile_statements");
    }
};

TEST_F(ReconcileTest, TheButtonFollowsAllAndNeedsAnAccount) {
    openWindow();
    auto* reconcile = toolbarButton("reconcileButton");
    EXPECT_EQ(reconcile->text().toStdString(), "Reconcile");
    EXPECT_FALSE(reconcile->isEnabled());
    EXPECT_GT(reconcile->x(), toolbarButton("allSearchButton")->x());
    EXPECT_LT(reconcile->x(), toolbarButton("importButton")->x());
}

TEST_F(ReconcileTest, TheButtonOpensTheViewOfTheSelectedAccount) {
    arrangeCheckingAccount();
    openWindow();
    auto* reconcile = toolbarButton("reconcileButton");
    ASSERT_TRUE(reconcile->isEnabled());
    QTest::mouseClick(reconcile, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return reconcileDialog() != nullptr; }));
    EXPECT_EQ(reconcileDialog()->windowTitle().toStdString(), "Reconcile Checking");
    QTest::keyClick(reconcileDialog(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return reconcileDialog() == nullptr; }));
}

// At the window's smallest width every toolbar button is on screen, in its place and apart.
TEST_F(ReconcileTest, EveryToolbarButtonFitsTheSmallestWindow) {
    arrangeCheckingAccount();
    // With an owner, so that the Sync button takes its room too.
    LocalDbService::setAppState("account_owner_uuid", "owner-uuid");
    LocalDbService::setAppState("user_password", "secret");
    MainScreen& screen = openWindow();
    screen.resize(1, screen.height());
    letEventsRun();
    EXPECT_EQ(screen.width(), screen.minimumWidth());
    const auto* toolbar = find<QWidget>("registerToolbar");
    int previousRight = -1;
    for (const char* name :
         {"newButton", "editButton", "deleteButton", "currentSearchButton", "allSearchButton",
          "reconcileButton", "importButton", "exportButton", "settingsButton", "syncButton"}) {
        SCOPED_TRACE(name);
        const auto* button = toolbarButton(name);
        EXPECT_TRUE(button->isVisible());
        EXPECT_GT(button->width(), 0);
        EXPECT_GT(button->x(), previousRight);
        EXPECT_LE(button->geometry().right(), toolbar->width());
        previousRight = button->geometry().right();
    }
}

// A second click while the first is still reading the account opens no second view, which
// could finish a second statement over rows the first one already marked.
TEST_F(ReconcileTest, ASecondClickWhileTheViewIsOpeningOpensNoSecondView) {
    arrangeCheckingAccount();
    openWindow();
    auto gate = std::make_unique<StoreThreadGate>();
    auto* reconcile = toolbarButton("reconcileButton");
    QTest::mouseClick(reconcile, Qt::LeftButton);
    QTest::mouseClick(reconcile, Qt::LeftButton);
    gate.reset();
    ASSERT_TRUE(QTest::qWaitFor([this] { return reconcileDialog() != nullptr; }));
    waitForStoreWork();
    letEventsRun();
    const auto views = window->findChildren<QDialog*>(QStringLiteral("reconcileDialog"));
    EXPECT_EQ(std::count_if(views.begin(), views.end(),
                            [](const QDialog* view) { return view->isVisible(); }),
              1);
    QTest::keyClick(reconcileDialog(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return reconcileDialog() == nullptr; }));
    letEventsRun(); // the flow resumes after the view has gone

    // Once the flow is over the button opens the view again.
    QTest::mouseClick(reconcile, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return reconcileDialog() != nullptr; }));
    QTest::keyClick(reconcileDialog(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([this] { return reconcileDialog() == nullptr; }));
}

TEST_F(ReconcileTest, TickedRowsThatExplainTheStatementAreFinishedAndShownReconciled) {
    arrangeCheckingAccount();
    openWindow();
    EXPECT_EQ(registerMarks(), (std::vector<std::string>{
                                   "Pay:cleared+reconciled", "Rent:cleared+reconciled",
                                   "Check 101:open", "Gift:cleared", "Power:open", "Fee:cleared"}));

    QDialog* dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Reconcile Checking");
    EXPECT_EQ(text(dialog, "openingBalanceLabel"),
              "Opening balance $945.00, from the statement of 2024-01-31");
    EXPECT_EQ(text(dialog, "reconciledDriftLabel"), "");
    EXPECT_EQ(dialog->focusWidget(), child<QWidget>(dialog, "statementDateField"));

    type(dialog, "statementDateField", "2024-02-29");
    type(dialog, "endingBalanceField", "1075.00");
    EXPECT_EQ(text(dialog, "reconcileErrorLabel"), "");
    // The outstanding check and the power bill; not the fee of March, nor any cleared row.
    EXPECT_EQ(listedPayees(dialog), (std::vector<std::string>{"Check 101", "Power"}));
    // 945.00 opening + 200.00 gift cleared since.
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1145.00", "$1075.00", "-$70.00"}));
    EXPECT_EQ(colour(dialog, "differenceLabel"), QColor::fromRgba(paymentTextColor));
    EXPECT_EQ(colour(dialog, "clearedBalanceLabel"), QColor::fromRgba(balanceColor(114500)));
    EXPECT_FALSE(button(dialog, "reconcileFinishButton")->isEnabled());
    EXPECT_FALSE(button(dialog, "reconcileAdjustButton")->isEnabled()) << "nothing ticked yet";

    tickWithSpace(dialog, 0);
    EXPECT_TRUE(isTicked(dialog, 0));
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1105.00", "$1075.00", "-$30.00"}));
    tickWithSpace(dialog, 1);
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1075.00", "$1075.00", "$0.00"}));
    EXPECT_EQ(colour(dialog, "differenceLabel"), QColor::fromRgba(depositTextColor));
    EXPECT_TRUE(button(dialog, "reconcileFinishButton")->isEnabled());
    EXPECT_FALSE(button(dialog, "reconcileAdjustButton")->isEnabled());

    // An earlier date hides the power bill and its tick no longer counts; back, it is there.
    type(dialog, "statementDateField", "2024-02-05");
    EXPECT_EQ(listedPayees(dialog), (std::vector<std::string>{"Check 101"}));
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1105.00", "$1075.00", "-$30.00"}));
    type(dialog, "statementDateField", "2024-02-29");
    EXPECT_TRUE(isTicked(dialog, 1));

    // Enter in a field presses Finish.
    QTest::keyClick(child<QLineEdit>(dialog, "endingBalanceField"), Qt::Key_Return);
    awaitReconcile();

    EXPECT_EQ(storedClr("check"), "C");
    EXPECT_EQ(storedClr("power"), "C");
    const auto items = LocalDbService::getPendingSyncItems();
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items) {
        EXPECT_EQ(item.action, "update");
        EXPECT_EQ(nlohmann::json::parse(*item.payload).at("clr"), "C");
    }
    EXPECT_EQ(LocalDbService::getLastReconcileStatement("chk")->statementDate, "2024-02-29");
    EXPECT_EQ(LocalDbService::getLastReconcileStatement("chk")->endingBalance, 107500);
    EXPECT_EQ(labelText("transientMessage"), "Reconciled with the statement of 2024-02-29");
    EXPECT_EQ(registerMarks(),
              (std::vector<std::string>{"Pay:cleared+reconciled", "Rent:cleared+reconciled",
                                        "Check 101:cleared+reconciled", "Gift:cleared+reconciled",
                                        "Power:cleared+reconciled", "Fee:cleared"}));
    EXPECT_EQ(cellData(4, RegisterColumn::clr, Qt::ToolTipRole).toString().toStdString(),
              "Reconciled");
    EXPECT_EQ(labelText("balanceLabel"), "$1067.00");
}

TEST_F(ReconcileTest, LaterKeepsTheTicksAndTheEntriesAndWritesNoMark) {
    arrangeCheckingAccount();
    openWindow();
    QDialog* dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "statementDateField", "2024-02-29");
    type(dialog, "endingBalanceField", "1075");
    tickWithSpace(dialog, 1);
    pressMnemonic(dialog, Qt::Key_L);
    awaitReconcile();

    EXPECT_EQ(storedClr("power"), std::nullopt);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
    EXPECT_EQ(statementCount(), 1);
    EXPECT_EQ(labelText("transientMessage"), "Reconcile saved: the ticks are kept for next time");

    dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QLineEdit>(dialog, "statementDateField")->text().toStdString(), "2024-02-29");
    EXPECT_EQ(child<QLineEdit>(dialog, "endingBalanceField")->text().toStdString(), "1075");
    EXPECT_FALSE(isTicked(dialog, 0));
    EXPECT_TRUE(isTicked(dialog, 1));
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1115.00", "$1075.00", "-$40.00"}));

    // Escape leaves the kept ticks as they were.
    tickWithSpace(dialog, 0);
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitReconcile();
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").draft->tickedIds,
              (std::vector<std::string>{"power"}));
    EXPECT_EQ(storedClr("check"), std::nullopt);
}

TEST_F(ReconcileTest, ADifferenceIsClosedOnlyByAConfirmedAdjustmentRow) {
    arrangeCheckingAccount();
    openWindow();
    QDialog* dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "statementDateField", "2024-02-29");
    type(dialog, "endingBalanceField", "1074.50"); // a bank fee of 0.50 the register lacks
    tickWithSpace(dialog, 0);
    tickWithSpace(dialog, 1);
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1075.00", "$1074.50", "-$0.50"}));
    EXPECT_FALSE(button(dialog, "reconcileFinishButton")->isEnabled());

    // Declined, the view stays as it was and nothing is written.
    QTest::mouseClick(button(dialog, "reconcileAdjustButton"), Qt::LeftButton);
    QDialog* confirm = shownDialog("reconcileAdjustmentDialog");
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->windowTitle().toStdString(), "Add Reconciliation Adjustment?");
    EXPECT_EQ(child<QLabel>(confirm, "confirmMessage")->text().toStdString(),
              "The cleared rows differ from the statement by -$0.50.\n\nAdd a cleared row "
              "\"Reconciliation adjustment\" of -$0.50 dated 2024-02-29 to the register, and "
              "finish?");
    clickButton(confirm, "Cancel");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !shownDialog("reconcileAdjustmentDialog"); }));
    ASSERT_EQ(reconcileDialog(), dialog);
    EXPECT_TRUE(isTicked(dialog, 0) && isTicked(dialog, 1));
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);

    QTest::mouseClick(button(dialog, "reconcileAdjustButton"), Qt::LeftButton);
    clickButton(shownDialog("reconcileAdjustmentDialog"), "Add Adjustment");
    awaitReconcile();

    EXPECT_EQ(registerMarks(), (std::vector<std::string>{
                                   "Pay:cleared+reconciled", "Rent:cleared+reconciled",
                                   "Check 101:cleared+reconciled", "Gift:cleared+reconciled",
                                   "Power:cleared+reconciled",
                                   "Reconciliation adjustment:cleared+reconciled", "Fee:cleared"}));
    EXPECT_EQ(cellText(5, RegisterColumn::payment), "-$0.50");
    EXPECT_EQ(cellText(5, RegisterColumn::balance), "$1074.50");
    EXPECT_EQ(cellText(6, RegisterColumn::balance), "$1066.50");
    EXPECT_EQ(labelText("balanceLabel"), "$1066.50");
    const auto items = LocalDbService::getPendingSyncItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[2].action, "create");
    EXPECT_EQ(nlohmann::json::parse(*items[2].payload).at("clr"), "C");
    EXPECT_EQ(LocalDbService::getLastReconcileStatement("chk")->endingBalance, 107450);
}

TEST_F(ReconcileTest, UnreadableEntriesAreNamedAndTheKeyboardReachesEverything) {
    arrangeCheckingAccount();
    openWindow();
    QDialog* dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    struct Case {
        const char* date;
        const char* balance;
        const char* error;
        std::vector<std::string> figures;
    };
    const Case cases[] = {
        {"2024-02-30",
         "1075",
         "Enter the statement date as YYYY-MM-DD.",
         {"\u2014", "$1075.00", "\u2014"}},
        {"2024-01-31",
         "1075",
         "The statement date must be after the last reconciled statement (2024-01-31).",
         {"\u2014", "$1075.00", "\u2014"}},
        {"2024-02-29",
         "ten",
         "Ending balance: Enter an amount such as 1234.56.",
         {"$1145.00", "\u2014", "\u2014"}},
        {"2024-02-29", "1145", "", {"$1145.00", "$1145.00", "$0.00"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.date) + " / " + testCase.balance);
        type(dialog, "statementDateField", testCase.date);
        type(dialog, "endingBalanceField", testCase.balance);
        EXPECT_EQ(text(dialog, "reconcileErrorLabel"), testCase.error);
        EXPECT_EQ(figures(dialog), testCase.figures);
        EXPECT_EQ(button(dialog, "reconcileFinishButton")->isEnabled(),
                  std::string(testCase.error).empty());
    }
    // An unreadable date lists every uncleared row.
    type(dialog, "statementDateField", "soon");
    EXPECT_EQ(listedPayees(dialog), (std::vector<std::string>{"Check 101", "Power"}));

    // Tab goes from the date to the balance, the list and on to the buttons.
    child<QWidget>(dialog, "statementDateField")->setFocus();
    const char* order[] = {"endingBalanceField", "reconcileRowsTable", "reconcileTickAllButton",
                           "reconcileCancelButton", "reconcileLaterButton"};
    for (const char* next : order) {
        QTest::keyClick(dialog->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(dialog->focusWidget()->objectName().toStdString(), next);
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitReconcile();
}

TEST_F(ReconcileTest, AFinishTheStoreRefusesWritesNothingAndKeepsTheTicks) {
    arrangeCheckingAccount();
    openWindow();
    exec("CREATE TRIGGER refuse BEFORE INSERT ON reconcile_statements BEGIN SELECT "
         "RAISE(ABORT, 'refused'); END");
    QDialog* dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "statementDateField", "2024-02-29");
    type(dialog, "endingBalanceField", "1075");
    tickWithSpace(dialog, 0);
    tickWithSpace(dialog, 1);
    QTest::mouseClick(button(dialog, "reconcileFinishButton"), Qt::LeftButton);
    awaitReconcile();

    EXPECT_EQ(storedClr("check"), std::nullopt);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
    EXPECT_EQ(labelText("transientMessage"),
              "Reconcile not finished, the ticks are kept for next time: refused");
    dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(isTicked(dialog, 0) && isTicked(dialog, 1));
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1075.00", "$1075.00", "$0.00"}));
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitReconcile();
}

} // namespace

namespace {

// The rent was reconciled with January and its mark taken away since: the view says so, lists
// it again, and ticking it explains the statement once more.
TEST_F(ReconcileTest, AReconciledRowUntickedSinceIsNamedAndListedAgain) {
    arrangeCheckingAccount();
    exec("UPDATE transactions SET clr = NULL WHERE id = 'rent'");
    openWindow();
    QDialog* dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text(dialog, "reconciledDriftLabel"),
              "The reconciled rows have changed by $55.00 since the last statement (a reconciled "
              "row was edited, deleted or unticked); the cleared balance includes the change.");
    type(dialog, "statementDateField", "2024-02-29");
    type(dialog, "endingBalanceField", "1075");
    EXPECT_EQ(listedPayees(dialog), (std::vector<std::string>{"Rent", "Check 101", "Power"}));
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1200.00", "$1075.00", "-$125.00"}));
    for (int row = 0; row < 3; ++row) {
        tickWithSpace(dialog, row);
    }
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1075.00", "$1075.00", "$0.00"}));
    pressMnemonic(dialog, Qt::Key_F);
    awaitReconcile();
    EXPECT_EQ(storedClr("rent"), "C");
    EXPECT_EQ(LocalDbService::getReconcileSession("chk").reconciledTotal, 107500);
}

} // namespace

namespace {

// Taking the mark off a reconciled row asks first, by its Clr box and by Space, naming the
// statement that reconciled it; "Cancel", which Enter presses, keeps the mark. Rows that are not
// reconciled change at once.
TEST_F(ReconcileTest, UnclearingAReconciledRowAsksFirst) {
    arrangeCheckingAccount();
    // An earlier statement reconciled the pay and the rent; the one of January 31 came after it.
    LocalDbService::recordReconcileStatement(
        "chk", {.statementDate = "2024-01-15", .endingBalance = 94500, .finishedAt = "x"});
    openWindow();
    const auto question = [this] { return shownDialog("unclearReconciledDialog"); };
    const auto pressSpaceOn = [this](int row) {
        clickRow(row);
        registerTable()->setFocus();
        QTest::keyClick(registerTable(), Qt::Key_Space);
    };

    // The Clr box: Enter answers Cancel and nothing changes.
    clickClearedBox(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }));
    EXPECT_EQ(question()->windowTitle().toStdString(), "Unclear Reconciled Transaction?");
    EXPECT_EQ(child<QLabel>(question(), "confirmMessage")->text().toStdString(),
              "This transaction was reconciled with the statement of 2024-01-15. Unclearing it "
              "changes that statement's balance, and the next reconcile will show the "
              "difference.\n\nUnclear it anyway?");
    QTest::keyClick(question()->focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() == nullptr; }));
    letEventsRun();
    EXPECT_EQ(storedClr("rent"), "c");
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);

    // Confirmed, the mark goes through the normal change path: one update queued.
    clickClearedBox(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }));
    clickButton(question(), "Unclear");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowClr(1) == "open"; }));
    EXPECT_EQ(storedClr("rent"), std::nullopt);
    ASSERT_EQ(LocalDbService::getPendingSyncItems().size(), 1u);
    EXPECT_EQ(LocalDbService::getPendingSyncItems()[0].action, "update");

    // Space on the chosen row asks the same; Escape keeps the mark, "Unclear" takes it.
    pressSpaceOn(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }));
    QTest::keyClick(question(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() == nullptr; }));
    letEventsRun();
    EXPECT_EQ(storedClr("pay"), "C");
    pressSpaceOn(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return question() != nullptr; }));
    clickButton(question(), "Unclear");
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowClr(0) == "open"; }));
    EXPECT_EQ(storedClr("pay"), std::nullopt);

    // A row cleared after the last statement, and an open row, change with one press.
    clickClearedBox(3);
    letEventsRun();
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(storedClr("gift"), std::nullopt);
    pressSpaceOn(2);
    letEventsRun();
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(storedClr("check"), "C");
    EXPECT_EQ(registerMarks(),
              (std::vector<std::string>{"Pay:open", "Rent:open", "Check 101:cleared+reconciled",
                                        "Gift:open", "Power:open", "Fee:cleared"}));
}

// The list shows each row's memo; one press ticks every row up to the statement date; an
// adjustment is offered once something is ticked, or at once for a small difference only, so
// that a large difference is not written away before the rows were looked at.
TEST_F(ReconcileTest, TheListShowsMemosTicksAllAndOffersAnAdjustmentOnlyWhenItMakesSense) {
    arrangeCheckingAccount();
    exec("UPDATE transactions SET comment = 'to the plumber' WHERE id = 'check'");
    openWindow();
    QDialog* dialog = openReconcile();
    ASSERT_NE(dialog, nullptr);
    const auto* model = rowsTable(dialog)->model();
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString().toStdString(), "Memo");
    EXPECT_EQ(model->index(0, 4).data().toString().toStdString(), "to the plumber");
    EXPECT_GE(rowsTable(dialog)->height(), 320);

    struct Case {
        const char* endingBalance;
        bool tickedFirst;
        bool adjustOffered;
    };
    const Case cases[] = {
        {"1075.00", false, false}, // -70.00 with nothing ticked
        {"1075.00", true, true},   // ticked: the rest may be adjusted
        {"1140.00", false, true},  // -5.00 with nothing ticked is small
        {"1145.00", false, false}, // nothing to adjust
    };
    type(dialog, "statementDateField", "2024-02-29");
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.endingBalance) + (testCase.tickedFirst ? " ticked" : ""));
        type(dialog, "endingBalanceField", testCase.endingBalance);
        if (testCase.tickedFirst != isTicked(dialog, 0)) {
            tickWithSpace(dialog, 0);
        }
        EXPECT_EQ(button(dialog, "reconcileAdjustButton")->isEnabled(), testCase.adjustOffered);
    }
    if (isTicked(dialog, 0)) {
        tickWithSpace(dialog, 0);
    }

    // Every row up to the statement date, and no later one.
    type(dialog, "statementDateField", "2024-02-05");
    type(dialog, "endingBalanceField", "1065.00");
    QTest::mouseClick(button(dialog, "reconcileTickAllButton"), Qt::LeftButton);
    EXPECT_TRUE(isTicked(dialog, 0));
    EXPECT_EQ(figures(dialog), (std::vector<std::string>{"$1105.00", "$1065.00", "-$40.00"}));
    type(dialog, "statementDateField", "2024-02-29");
    EXPECT_FALSE(isTicked(dialog, 1)) << "a row after the date it was pressed for";
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitReconcile();
}

} // namespace
