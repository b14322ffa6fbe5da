// SPDX-License-Identifier: GPL-3.0-or-later
// Sync runs from the window against the fake server: when they run, what the status report
// says, what the window shows afterwards, and that a run cannot overlap another.

#include "services/store/local_db_service.h"
#include "sync_window_fixture.h"
#include "time_zone_scope.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <set>

namespace {

// Runs the window's synchronisation against a scripted fake server and compares the status report,
// the register, the account tiles and the requests that arrived. The usual path is to arrange the
// store, open the window, switch sync on, script the download, press the button and read the
// report while it is still open. Opening before switching sync on keeps the start-up run idle, so
// the press causes the first run; the test of the start-up report does it the other way round on
// purpose. The two JSON builders supply the rows of the scripted downloads.
nlohmann::json serverAccount(const std::string& id, const std::string& name, bool deleted = false) {
    return {{"id", id},
            {"userid", "u-1"},
            {"name", name},
            {"account_type", "checking"},
            {"current_balance", 0},
            {"updated_at", "2024-03-05T10:00:00Z"},
            {"is_deleted", deleted},
            {"deleted_at", nullptr}};
}

// Distinct creation times, one second apart, in register order.
std::string createdAt(int row) {
    // The text takes 23 characters and its terminator, so 32 bytes are enough. Row 75 gives
    // 10:01:15. The minutes stay valid up to row 3599, far above the 120 rows used here.
    char text[32];
    std::snprintf(text, sizeof text, "2024-01-01T10:%02d:%02d.000", row / 60, row % 60);
    return text;
}

nlohmann::json serverTransaction(const std::string& id, const std::string& accountId,
                                 const std::string& payee) {
    // Amounts are whole cents: -100 is a payment of $1.00, which the filter total further down
    // relies on. Only id, account and payee vary, so rows built here share their date and creation
    // time.
    return {{"id", id},
            {"accountid", accountId},
            {"transaction_date", "2024-03-05"},
            {"payee", payee},
            {"amount", -100},
            {"balance", -100},
            {"transaction_type", "manual"},
            {"created_at", "2024-03-05T10:00:00Z"},
            {"updated_at", "2024-03-05T10:00:00Z"},
            {"is_deleted", false}};
}

} // namespace

// Adds the button press, the closing of the report and an already synchronised pair of accounts to
// the window fixture.
class SyncRunTest : public SyncWindowTest {
protected:
    // Presses "Sync" and returns the status report once it is shown.
    // The report, with the register read after the run shown behind it.
    QDialog* pressSyncAndAwaitReport() {
        QTest::mouseClick(toolbarButton("syncButton"), Qt::LeftButton);
        QDialog* report = waitForDialog("syncStatusDialog");
        // The report can be up while the store still has reads to finish. Waiting here lets
        // callers compare tiles and rows at once. A report that never came is passed on as null,
        // so callers assert on it before using it.
        waitForStoreWork();
        return report;
    }

    // Needs a report that is not null. The events run afterwards so that whatever closing sets off
    // has happened before the next check.
    void closeReport(QDialog* report) {
        clickButton(report, "OK");
        letEventsRun();
    }

    // Accounts "a-1" (Checking) and "a-2" (Savings), known to the server, with `rows` register
    // rows each.
    void addSyncedAccounts(int rows) {
        addAccount("a-1", "Checking");
        addAccount("a-2", "Savings");
        for (const char* accountId : {"a-1", "a-2"}) {
            for (int row = 0; row < rows; ++row) {
                // Ids read like "a-1-t0". Even rows are "Grocer" and odd ones "Landlord", so 6
                // rows hold three of each, and the filter tests count on that split.
                addRegisterRow({.id = std::string(accountId) + "-t" + std::to_string(row),
                                .accountId = accountId,
                                .payee = row % 2 == 0 ? "Grocer" : "Landlord",
                                .amount = -100,
                                .createdAt = createdAt(row)});
            }
        }
        // An entry in this table counts as unsent work, and a run would post it. Emptying it
        // leaves the download as what the run has to do.
        exec("DELETE FROM pending_sync");
    }
};

// Two switches can refuse a run, and each refuses in its own way: "sync_enabled" with a passing
// message, "user_sync_enabled" with a dialog. Neither may lead to a request or a status report.
TEST_F(SyncRunTest, SwitchedOffSyncSendsNothing) {
    configureOwner();
    openWindow(); // "sync_enabled" absent: the start-up run does nothing
    QTest::mouseClick(toolbarButton("syncButton"), Qt::LeftButton);
    EXPECT_EQ(transientMessage(), "Synchronization is disabled in Settings.");

    // The first switch is turned on together with this refusal; otherwise the press would stop at
    // the passing message again and never reach the dialog.
    LocalDbService::setAppState("user_sync_enabled", "false");
    enableSync();
    QTest::mouseClick(toolbarButton("syncButton"), Qt::LeftButton);
    QDialog* notAvailable = waitForDialogTitled(QStringLiteral("Online Sync Not Available"));
    ASSERT_NE(notAvailable, nullptr);
    EXPECT_EQ(textIn(notAvailable, "messageText"), "Online synchronization is not enabled.");
    clickButton(notAvailable, "OK");
    letEventsRun();

    // Counts requests of any path, so an upload would fail the test just as a download would.
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(shownDialog("syncStatusDialog"), nullptr);
}

// Settings and account are stored before the window opens, because here the start-up run itself is
// under test and no button is pressed.
TEST_F(SyncRunTest, WithoutOwnerTheStartUpReportSaysNotAttempted) {
    LocalDbService::insertLocalAccount("checking", "a-1", "Checking");
    // Not a readable time on purpose: the report is expected to show such a value unchanged.
    LocalDbService::setAppState("last_sync_timestamp", "yesterday");
    LocalDbService::setAppState("account_owner_uuid", "   "); // blanks only: no owner
    enableSync();
    openWindow();

    QDialog* report = waitForDialog("syncStatusDialog");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle().toStdString(), "Sync Not Attempted");
    EXPECT_EQ(textIn(report, "serverStatusLine"), "Server Status: Account owner not defined");
    EXPECT_EQ(textIn(report, "pendingQueueLine"), "Pending Queue: 1"); // the account's creation
    EXPECT_EQ(textIn(report, "lastSyncLine"), "Last Sync: yesterday");
    EXPECT_EQ(textIn(report, "accountCountLine"), "Accounts: 1");
    EXPECT_EQ(textIn(report, "transactionCountLine"), "Transactions: 0");
    // The button is usable again while the report is still open, so a run that was not attempted
    // does not leave it locked.
    EXPECT_TRUE(toolbarButton("syncButton")->isEnabled());
    closeReport(report);
    EXPECT_EQ(server->requestCount(), 0u);
}

TEST_F(SyncRunTest, UnreachableServerReportsUnavailableAndReloadsFromTheStore) {
    configureOwner();
    openWindow();
    // Sync is switched on only after opening, and the account is then put straight into the store.
    // The window has not read it yet, so its tile can only appear if the run reloads the panel.
    enableSync();
    // The queue holds the new account; nobody listens on the port the server leaves behind.
    LocalDbService::insertLocalAccount("checking", "a-new", "Added elsewhere");
    // The address has to be copied first, since reset() destroys the server object that supplies
    // it.
    const std::string baseUrl = server->baseUrl();
    server.reset();
    LocalDbService::setAppState("server_base_url", baseUrl);

    QDialog* report = pressSyncAndAwaitReport();
    ASSERT_NE(report, nullptr);
    // The title says only that the run has ended. The failure shows in the server line, the queue
    // that keeps its entry and the log.
    EXPECT_EQ(report->windowTitle().toStdString(), "Sync Complete");
    EXPECT_EQ(textIn(report, "serverStatusLine"), "Server Status: Unavailable");
    EXPECT_EQ(textIn(report, "pendingQueueLine"), "Pending Queue: 1");
    EXPECT_EQ(textIn(report, "lastSyncLine"), "Last Sync: Never");
    EXPECT_EQ(textIn(report, "accountCountLine"), "Accounts: 1");
    // The account panel was read again even though nothing reached the server.
    EXPECT_EQ(accountTileNames(), std::vector<std::string>{"Added elsewhere"});
    EXPECT_EQ(labelText("accountNameLabel"), "Added elsewhere");
    EXPECT_FALSE(logLinesStartingWith("Sync failed: ").empty());
    closeReport(report);
}

TEST_F(SyncRunTest, SuccessfulSyncReportsConnectedWithAnEmptyQueue) {
    // POSIX zone strings count hours west of Greenwich as positive, so "-1" means one hour ahead
    // of UTC. The server time 14:07:09 must therefore be shown as 15:07:09.
    const TimeZoneScope utcPlusOne("<+01>-1");
    configureOwner();
    openWindow();
    enableSync();
    LocalDbService::insertLocalAccount("checking", "a-1", "Checking");
    // The download repeats the account that the run has just uploaded. The count must stay at 1,
    // which shows that it is matched by id and not added a second time.
    answerDownloadsWith(
        {{"accounts", {serverAccount("a-1", "Checking")}},
         {"transactions",
          {serverTransaction("t-1", "a-1", "Grocer"), serverTransaction("t-2", "a-1", "Landlord")}},
         {"server_time", "2024-03-05T14:07:09.000Z"}});

    QDialog* report = pressSyncAndAwaitReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle().toStdString(), "Sync Complete");
    EXPECT_EQ(textIn(report, "serverStatusLine"), "Server Status: Connected");
    EXPECT_EQ(textIn(report, "pendingQueueLine"), "Pending Queue: 0");
    EXPECT_EQ(textIn(report, "lastSyncLine"), "Last Sync: 03/05/2024 15:07:09");
    EXPECT_EQ(textIn(report, "accountCountLine"), "Accounts: 1");
    EXPECT_EQ(textIn(report, "transactionCountLine"), "Transactions: 2");
    // The queued account accounts for the one POST, and its success is what empties the queue.
    EXPECT_EQ(requestsTo("POST", "/account"), 1u);
    EXPECT_EQ(requestsTo("GET", "/sync"), 1u);
    // The downloaded rows are on screen behind the report.
    EXPECT_EQ(registerRowCount(), 2);
    closeReport(report);
}

TEST_F(SyncRunTest, TwoQuickPressesMakeOneRun) {
    configureOwner();
    addSyncedAccounts(1);
    openWindow();
    enableSync();
    // Scripted by hand because the download has to hang until released, which keeps the first run
    // open for as long as the checks need.
    server->setScript([](const RecordedRequest& request) {
        ScriptedAnswer answer = ScriptedAnswer::json({{"server_time", "2024-03-05T14:07:09Z"}});
        answer.holdUntilReleased = request.path() == "/sync";
        return answer;
    });

    QAbstractButton* sync = toolbarButton("syncButton");
    QTest::mouseClick(sync, Qt::LeftButton);
    // Once the request has arrived the run is certainly under way, so the checks on the button
    // cannot come too early.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->requestCount() == 1; }, 5000));
    // While the run waits: the button shows its spinner and ignores presses, and a run started
    // another way returns at once.
    EXPECT_FALSE(sync->isEnabled());
    EXPECT_TRUE(sync->text().isEmpty());
    QTest::mouseClick(sync, Qt::LeftButton);
    // Goes round the disabled button, so only the runner itself can turn this run away. The flow
    // ends while the first download is still held, which shows that it did not wait for it.
    auto second = window->syncRunner().runManualSync();
    awaitFlow(second);
    EXPECT_EQ(shownDialog("syncStatusDialog"), nullptr);

    server->releaseHeldRequests();
    QDialog* report = waitForDialog("syncStatusDialog");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(sync->isEnabled());
    EXPECT_EQ(sync->text().toStdString(), "Sync");
    closeReport(report);
    // That nothing happens cannot be awaited as an event, hence a fixed pause before counting.
    QTest::qWait(200); // a second run, had one started, would have asked by now
    EXPECT_EQ(requestsTo("GET", "/sync"), 1u);
    EXPECT_EQ(shownDialog("syncStatusDialog"), nullptr);
}

// The download adds 10 rows to the 120 of the shown account, so the table is filled anew with 130
// while the user is in the middle of it.
TEST_F(SyncRunTest, RegisterKeepsItsScrollOffset) {
    configureOwner();
    addSyncedAccounts(120);
    openWindow();
    enableSync();
    nlohmann::json downloaded = nlohmann::json::array();
    for (int index = 0; index < 10; ++index) {
        downloaded.push_back(serverTransaction("t-" + std::to_string(index), "a-1", "Payee"));
    }
    answerDownloadsWith({{"transactions", downloaded}, {"server_time", "2024-03-05T14:07:09Z"}});
    // Halfway differs from both ends, so a jump to the top or the bottom would be noticed. The
    // assertion rules out a table too short to scroll, where 0 would equal 0 and prove nothing.
    const int halfway = maximumScrollOffset() / 2;
    ASSERT_GT(halfway, 0);
    registerTable()->verticalScrollBar()->setValue(halfway);

    QDialog* report = pressSyncAndAwaitReport();
    ASSERT_NE(report, nullptr);
    // Gives a late layout or scroll change the chance to happen before the offset is compared.
    letEventsRun();
    EXPECT_EQ(registerRowCount(), 130);
    EXPECT_EQ(scrollOffset(), halfway);
    closeReport(report);
    EXPECT_EQ(scrollOffset(), halfway);
}

TEST_F(SyncRunTest, ActiveFilterStaysOnAndShowsDownloadedMatches) {
    configureOwner();
    addSyncedAccounts(6); // three "Grocer" rows in "Checking"
    openWindow();
    enableSync();
    // Set through the controller instead of the window's controls, so the filtered rows have to be
    // awaited before they are counted.
    window->registerController().applyRegisterFilter(
        TransactionSearchCriteria{.payeeText = "Grocer"});
    waitForStoreWork();
    ASSERT_EQ(registerRowCount(), 3);
    // One new payee contains the filter text and one does not. Three rows must become four:
    // "Grocer Express" joins them and "Cinema" stays out.
    answerDownloadsWith({{"transactions",
                          {serverTransaction("t-new", "a-1", "Grocer Express"),
                           serverTransaction("t-other", "a-1", "Cinema")}},
                         {"server_time", "2024-03-05T14:07:09Z"}});

    QDialog* report = pressSyncAndAwaitReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(registerRowCount(), 4);
    for (int row = 0; row < registerRowCount(); ++row) {
        EXPECT_NE(cellText(row, RegisterColumn::payee).find("Grocer"), std::string::npos);
    }
    // Four rows of -100 cents make -400, shown as -$4.00, so the total covers the downloaded row
    // too.
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 4 matching transactions, total -$4.00");
    EXPECT_TRUE(isShown("filterLineLabel"));
    closeReport(report);
}

TEST_F(SyncRunTest, AccountDeletedOnTheServerGivesWayToTheFirst) {
    configureOwner();
    addSyncedAccounts(2);
    openWindow();
    enableSync();
    // Tiles count from 0, so this selects the second account, the one the server is about to
    // delete.
    clickAccountTile(1);
    ASSERT_EQ(labelText("accountNameLabel"), "Savings");
    window->registerController().applyRegisterFilter(
        TransactionSearchCriteria{.payeeText = "Grocer"});
    waitForStoreWork();
    // Only the deleted account is named. "Checking" is missing from the answer and must stay,
    // since a download lists changes and not the whole set.
    answerDownloadsWith({{"accounts", {serverAccount("a-2", "Savings", true)}},
                         {"server_time", "2024-03-05T14:07:09Z"}});

    QDialog* report = pressSyncAndAwaitReport();
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(accountTileNames(), std::vector<std::string>{"Checking"});
    EXPECT_EQ(labelText("accountNameLabel"), "Checking");
    // The other account's filter does not follow the selection.
    EXPECT_FALSE(isShown("filterLineLabel"));
    // Both rows of "Checking" are back. Had the filter stayed, only its single "Grocer" row would
    // be shown.
    EXPECT_EQ(registerRowCount(), 2);
    closeReport(report);
}

// Starts without register rows, so the final count of 1200 comes from the download alone.
TEST_F(SyncRunTest, LargeDownloadShowsRowsWrittenWhileTheWindowKeepsRunning) {
    configureOwner();
    addSyncedAccounts(0);
    openWindow();
    enableSync();
    nlohmann::json rows = nlohmann::json::array();
    for (int index = 0; index < 1200; ++index) {
        rows.push_back(serverTransaction("t-" + std::to_string(index), "a-1", "Payee"));
    }
    answerDownloadsWith({{"transactions", rows}, {"server_time", "2024-03-05T14:07:09Z"}});

    // A timer of the window's event loop notes what the progress line says between chunks.
    std::set<std::string> seen;
    const auto* progress = find<QLabel>("syncProgressLabel");
    QTimer watcher;
    // With an interval of 0 the timer fires whenever the event loop gets its turn, so a text is
    // collected only if the window really runs during the saving. The set drops repeats. The timer
    // is declared after what the lambda refers to and is destroyed before it.
    QObject::connect(&watcher, &QTimer::timeout, &watcher, [&] {
        if (progress->isVisible()) {
            seen.insert(progress->text().toStdString());
        }
    });
    // Started before the press, so that no early text is missed.
    watcher.start(0);
    QDialog* report = pressSyncAndAwaitReport();
    watcher.stop();
    ASSERT_NE(report, nullptr);

    // One of the two intermediate texts is enough, because the timer is not bound to get a turn
    // while each of them is shown.
    EXPECT_TRUE(seen.count("Saving downloaded transactions: 500 of 1200") ||
                seen.count("Saving downloaded transactions: 1000 of 1200"))
        << seen.size() << " texts seen";
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(textIn(report, "transactionCountLine"), "Transactions: 1200");
    closeReport(report);
}
