// SPDX-License-Identifier: GPL-3.0-or-later
// The sync runs nobody asks for: a quiet moment after changes and every few minutes, never two at
// once, never behind the lock or beside a flow that owns sync, their errors told once in the
// header strip, and the changes another computer's newer ones replaced listed there.

#include "ui/controllers/automatic_sync.h"

#include "services/store/local_db_service.h"
#include "sync_window_fixture.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <atomic>

namespace {

constexpr const char* afterChangeTimer = "automaticSyncAfterChangeTimer";
constexpr const char* periodicTimer = "automaticSyncPeriodicTimer";

std::vector<nlohmann::json> sentQueueIds(const RecordedRequest& request) {
    std::vector<nlohmann::json> ids;
    const auto body = request.jsonBody();
    for (const auto& operation : body["operations"]) {
        ids.push_back(operation["queue_id"]);
    }
    return ids;
}

// Confirms every batch, adding `extra` keys to its answer, and answers downloads with nothing new.
FakeServer::Script confirmingServer(nlohmann::json extra = nlohmann::json::object()) {
    return [extra](const RecordedRequest& request) {
        if (request.path() == "/sync/transactions/batch") {
            nlohmann::json answer = {{"status", "ok"},
                                     {"processed_queue_ids", sentQueueIds(request)}};
            answer.update(extra);
            return ScriptedAnswer::json(answer);
        }
        if (request.path() == "/sync") {
            return ScriptedAnswer::json({{"server_time", "2024-03-05T14:07:09Z"}});
        }
        return ScriptedAnswer::json(nlohmann::json::object());
    };
}

} // namespace

class AutomaticSyncTest : public SyncWindowTest {
protected:
    // An owner with sync on and "Checking" with three synced rows, the window open and counting
    // the runs that end. Sync is switched on after the window opened, so no start-up run comes.
    void openSyncingWindow() {
        configureOwner();
        addAccount("a-1", "Checking");
        for (int row = 0; row < 3; ++row) {
            addRegisterRow({.id = "t-" + std::to_string(row),
                            .accountId = "a-1",
                            .date = "2024-03-0" + std::to_string(row + 1),
                            .payee = "Payee " + std::to_string(row),
                            .amount = -100 * (row + 1)});
        }
        exec("DELETE FROM pending_sync");
        server->setScript(confirmingServer());
        openWindow();
        enableSync();
        QObject::connect(&window->syncRunner(), &SyncRunner::runEnded, window.get(),
                         [this] { ++runsEnded; });
    }

    QTimer* timer(const char* objectName) const {
        return window->automaticSync().findChild<QTimer*>(QString::fromLatin1(objectName));
    }
    // The delay the timer waits, when it waits.
    std::optional<int> pendingDelay(const char* objectName) const {
        const QTimer* waiting = timer(objectName);
        return waiting && waiting->isActive() ? std::optional(waiting->interval()) : std::nullopt;
    }
    // Lets the timer's time pass at once; what it starts has begun once this returns.
    void letTimePass(const char* objectName) {
        QTimer* waiting = timer(objectName);
        ASSERT_NE(waiting, nullptr) << objectName;
        ASSERT_TRUE(waiting->isActive()) << objectName;
        waiting->start(0);
        letEventsRun();
    }
    void awaitRunsEnded(int count) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return runsEnded >= count; }, 5000))
            << runsEnded << " runs ended";
        letEventsRun();
    }

    bool noticeShown() const { return isShown("syncNoticeLabel"); }
    QPushButton* noticeButton() const { return find<QPushButton>("syncNoticeButton"); }
    // No dialog of any kind is open.
    bool noDialogOpen() const {
        for (const auto* dialog : window->findChildren<QDialog*>()) {
            if (dialog->isVisible()) {
                return false;
            }
        }
        return true;
    }

    int runsEnded = 0;
};

TEST_F(AutomaticSyncTest, BurstOfChangesMakesOneQuietRunAfterTheLast) {
    openSyncingWindow();
    EXPECT_EQ(pendingDelay(afterChangeTimer), std::nullopt);
    for (int row = 0; row < 3; ++row) {
        clickClearedBox(row);
        // Each change starts the quiet time again; nothing is sent meanwhile.
        EXPECT_EQ(pendingDelay(afterChangeTimer), 5000) << row;
    }
    EXPECT_EQ(server->requestCount(), 0u);

    letTimePass(afterChangeTimer);
    awaitRunsEnded(1);
    EXPECT_EQ(requestsTo("POST", "/sync/transactions/batch"), 1u);
    EXPECT_EQ(server->requests().front().jsonBody()["operations"].size(), 3u);
    EXPECT_EQ(requestsTo("GET", "/sync"), 1u);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
    // Quietly: no report, nothing in the strip, and nothing more due but the periodic run.
    EXPECT_TRUE(noDialogOpen());
    EXPECT_FALSE(noticeShown());
    EXPECT_EQ(pendingDelay(afterChangeTimer), std::nullopt);
    EXPECT_EQ(pendingDelay(periodicTimer), 300000);
    EXPECT_EQ(runsEnded, 1);
}

TEST_F(AutomaticSyncTest, RunsEveryFewMinutesCountedFromTheLastRun) {
    openSyncingWindow();
    EXPECT_EQ(pendingDelay(periodicTimer), 300000);
    for (int run = 1; run <= 2; ++run) {
        letTimePass(periodicTimer);
        awaitRunsEnded(run);
        EXPECT_EQ(requestsTo("GET", "/sync"), static_cast<std::size_t>(run));
        EXPECT_EQ(pendingDelay(periodicTimer), 300000) << run;
    }
    EXPECT_TRUE(noDialogOpen());

    // The button's run counts too: the next periodic run is minutes after it.
    timer(periodicTimer)->start(10);
    QTest::mouseClick(toolbarButton("syncButton"), Qt::LeftButton);
    QDialog* report = waitForDialog("syncStatusDialog");
    ASSERT_NE(report, nullptr);
    clickButton(report, "OK");
    letEventsRun();
    EXPECT_EQ(pendingDelay(periodicTimer), 300000);
}

TEST_F(AutomaticSyncTest, SettingOffStopsAutomaticRunsButNotTheButton) {
    openSyncingWindow();
    LocalDbService::setAppState("automatic_sync", "false");
    clickClearedBox(0);
    for (const char* due : {afterChangeTimer, periodicTimer}) {
        letTimePass(due);
        EXPECT_FALSE(window->syncRunner().isRunning()) << due;
    }
    EXPECT_EQ(server->requestCount(), 0u);
    EXPECT_EQ(runsEnded, 0);
    EXPECT_EQ(pendingDelay(periodicTimer), 300000); // it asks the setting again later

    QTest::mouseClick(toolbarButton("syncButton"), Qt::LeftButton);
    QDialog* report = waitForDialog("syncStatusDialog");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(requestsTo("POST", "/sync/transactions/batch"), 1u);
    EXPECT_EQ(requestsTo("GET", "/sync"), 1u);
    clickButton(report, "OK");
}

TEST_F(AutomaticSyncTest, AnErrorIsToldOnceUntilASuccessComesBetween) {
    openSyncingWindow();
    std::atomic<bool> serverDown = true; // read on the server's thread
    server->setScript([&serverDown](const RecordedRequest& request) {
        return serverDown ? ScriptedAnswer::text(503, "down") : confirmingServer()(request);
    });
    struct Step {
        const char* what;
        bool serverDown;
        bool dismissAfter;
        bool errorShown;
    };
    const std::vector<Step> steps = {
        {"first failure", true, true, true},
        {"the same failure minutes later", true, false, false},
        {"and again", true, false, false},
        {"a success", false, false, false},
        {"a failure after it", true, false, true},
        {"a repeat not dismissed stays", true, false, true},
    };
    int runs = 0;
    for (const auto& step : steps) {
        serverDown = step.serverDown;
        letTimePass(periodicTimer);
        awaitRunsEnded(++runs);
        EXPECT_TRUE(noDialogOpen()) << step.what;
        ASSERT_EQ(noticeShown(), step.errorShown) << step.what;
        if (step.errorShown) {
            EXPECT_TRUE(labelText("syncNoticeLabel").starts_with("Sync failed: ")) << step.what;
            EXPECT_EQ(noticeButton()->text().toStdString(), "Dismiss");
        }
        if (step.dismissAfter) {
            QTest::mouseClick(noticeButton(), Qt::LeftButton);
            EXPECT_FALSE(noticeShown()) << step.what;
        }
    }
}

TEST_F(AutomaticSyncTest, NoRunStartsBesideAnotherAndAChangeMeanwhileRunsAfterIt) {
    openSyncingWindow();
    server->setScript([](const RecordedRequest& request) {
        ScriptedAnswer answer = confirmingServer()(request);
        answer.holdUntilReleased = request.path() == "/sync";
        return answer;
    });
    letTimePass(periodicTimer);
    ASSERT_TRUE(QTest::qWaitFor([this] { return requestsTo("GET", "/sync") == 1; }, 5000));

    // A change while the download waits: its quiet time passes, and no second run starts.
    clickClearedBox(1);
    letTimePass(afterChangeTimer);
    EXPECT_EQ(server->requestCount(), 1u);
    auto button = window->syncRunner().runManualSync();
    awaitFlow(button);
    EXPECT_EQ(server->requestCount(), 1u);
    EXPECT_EQ(runsEnded, 0);

    // Once the run is over, one more follows and uploads the change.
    server->releaseHeldRequests();
    awaitRunsEnded(1);
    ASSERT_TRUE(QTest::qWaitFor([this] { return requestsTo("GET", "/sync") == 2; }, 5000));
    server->releaseHeldRequests();
    awaitRunsEnded(2);
    EXPECT_EQ(requestsTo("POST", "/sync/transactions/batch"), 1u);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
    EXPECT_EQ(runsEnded, 2);
    EXPECT_TRUE(noDialogOpen());
}

TEST_F(AutomaticSyncTest, NoRunWhileLockedOrWhileTheOwnerSwitchIsOpen) {
    configureOwner();
    enableSync();
    LocalDbService::setAppState("require_password_on_open", "true");
    server->setScript(confirmingServer());
    openWindow();
    ASSERT_TRUE(isShown("lockedPage"));
    letTimePass(periodicTimer);
    EXPECT_FALSE(window->syncRunner().isRunning());
    EXPECT_EQ(server->requestCount(), 0u);

    // Unlocked (its own run ends with the report), then the switch's dialog is open.
    typeInto(find<QWidget>("lockPasswordField"), "passwordEdit",
             QString::fromLatin1(ownerPassword));
    QTest::mouseClick(find<QAbstractButton>("unlockButton"), Qt::LeftButton);
    QDialog* report = waitForDialog("syncStatusDialog");
    ASSERT_NE(report, nullptr);
    clickButton(report, "OK");
    letEventsRun();
    const std::size_t afterUnlock = server->requestCount();
    auto switchFlow = window->ownerFlows().showSwitchAccountOwnerDialog();
    QDialog* switchDialog = waitForDialog("switchOwnerDialog");
    ASSERT_NE(switchDialog, nullptr);
    letTimePass(periodicTimer);
    EXPECT_FALSE(window->syncRunner().isRunning());
    EXPECT_EQ(server->requestCount(), afterUnlock);

    clickButton(switchDialog, "Cancel");
    awaitFlow(switchFlow);
    letTimePass(periodicTimer);
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->requestCount() > afterUnlock; }, 5000));
}

TEST_F(AutomaticSyncTest, ReplacedChangesAreListedAndLeadToTheirRow) {
    openSyncingWindow();
    server->setScript(
        confirmingServer({{"superseded", {{{"id", "t-1"}, {"fields", {"payee", "amount"}}}}}}));
    clickClearedBox(1);
    letTimePass(afterChangeTimer);
    awaitRunsEnded(1);

    ASSERT_TRUE(noticeShown());
    EXPECT_EQ(labelText("syncNoticeLabel"),
              "1 of your changes was replaced by a newer one from another computer");
    EXPECT_EQ(noticeButton()->text().toStdString(), "Show");
    EXPECT_TRUE(noDialogOpen());
    clickRow(0); // another row is chosen before going to the replaced one
    QTest::mouseClick(noticeButton(), Qt::LeftButton);
    QDialog* list = waitForDialog("supersededChangesDialog");
    ASSERT_NE(list, nullptr);
    auto* table = child<QTableWidget>(list, "supersededChangesTable");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    std::vector<std::string> line;
    for (int column = 0; column < table->columnCount(); ++column) {
        line.push_back(table->item(0, column)->text().toStdString());
    }
    EXPECT_EQ(line, (std::vector<std::string>{"2024-03-02", "Checking", "Payee 1", "-$2.00",
                                              "Payee, Amount"}));

    // From the keyboard: the line is chosen, Enter goes to it.
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    // The row's place is looked up on the store thread before its register is read.
    const auto chosenRowId = [this] {
        const auto& row = window->registerController().page().selectedRow();
        return row ? row->id : std::string();
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosenRowId() == "t-1"; }, 5000)) << chosenRowId();
    letEventsRun();
    // Seen: the strip says nothing more, and a quiet run brings nothing back.
    EXPECT_FALSE(noticeShown());
    server->setScript(confirmingServer());
    letTimePass(periodicTimer);
    awaitRunsEnded(2);
    EXPECT_FALSE(noticeShown());
}

TEST_F(AutomaticSyncTest, MalformedSupersededAnswerIsRefusedAndTheChangeStaysQueued) {
    openSyncingWindow();
    server->setScript(confirmingServer({{"superseded", {{{"id", "t-1"}, {"fields", "payee"}}}}}));
    clickClearedBox(1);
    letTimePass(afterChangeTimer);
    awaitRunsEnded(1);

    EXPECT_EQ(LocalDbService::pendingSyncCount(), 1);
    EXPECT_EQ(requestsTo("GET", "/sync"), 0u); // no download after an incomplete upload
    ASSERT_TRUE(noticeShown());
    EXPECT_EQ(labelText("syncNoticeLabel"),
              "Sync failed: Pending changes could not be uploaded. The sync queue was not "
              "cleared.");
    EXPECT_EQ(logLinesStartingWith("Failed syncing transaction batch: ").size(), 1u);
}
