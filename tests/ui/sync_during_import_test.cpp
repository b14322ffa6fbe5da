// SPDX-License-Identifier: GPL-3.0-or-later
// A sync run that starts while an import holds its write transaction open on the store thread:
// it waits for the import instead of failing on the locked database, and the window keeps
// running meanwhile.

#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "sync_window_fixture.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <SQLiteCpp/SQLiteCpp.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sqlite3.h>
#include <thread>

namespace {

class SyncDuringImportTest : public SyncWindowTest {};

TEST_F(SyncDuringImportTest, ASyncStartedDuringALongImportWriteWaitsAndLosesNothing) {
    configureOwner();
    openWindow();
    enableSync();
    // The download names the same id, so its transaction "t-1" belongs to an account the store
    // already has.
    LocalDbService::insertLocalAccount("checking", "a-1", "Checking");
    // The additional braces around each object make it an array of one element, as in the lists of
    // accounts and transactions the sync reads.
    const nlohmann::json download = {{"accounts",
                                      {{{"id", "a-1"},
                                        {"userid", "u-1"},
                                        {"name", "Checking"},
                                        {"account_type", "checking"},
                                        {"current_balance", 0},
                                        {"updated_at", "2024-03-05T10:00:00Z"},
                                        {"is_deleted", false},
                                        {"deleted_at", nullptr}}}},
                                     {"transactions",
                                      {{{"id", "t-1"},
                                        {"accountid", "a-1"},
                                        {"transaction_date", "2024-03-05"},
                                        {"payee", "Grocer"},
                                        {"amount", -100},
                                        {"balance", -100},
                                        {"transaction_type", "manual"},
                                        {"created_at", "2024-03-05T10:00:00Z"},
                                        {"updated_at", "2024-03-05T10:00:00Z"},
                                        {"is_deleted", false}}}},
                                     {"server_time", "2024-03-05T14:07:09.000Z"}};
    // The download above; each uploaded batch confirmed, the imported rows' among them.
    server->setScript([download](const RecordedRequest& request) {
        if (request.path() == "/sync") {
            return ScriptedAnswer::json(download);
        }
        if (request.path() == "/sync/transactions/batch") {
            std::vector<std::int64_t> confirmed;
            const auto body = request.jsonBody();
            // The queue ids are given out by the store and unknown here, so the answer confirms
            // whichever ids the request brought.
            for (const auto& operation : body["operations"]) {
                confirmed.push_back(operation["queue_id"].get<std::int64_t>());
            }
            return ScriptedAnswer::json({{"status", "ok"}, {"processed_queue_ids", confirmed}});
        }
        // Any other request succeeds with an empty object, so that it cannot be the reason for a
        // failed sync.
        return ScriptedAnswer::json(nlohmann::json::object());
    });

    // The import's write stops at its first row, its transaction open, until the test lets it go:
    // a trigger on the store thread's own connection calls a function that waits.
    static std::atomic<bool> importHeld;
    // Static, because the SQLite callback is a plain function pointer and cannot capture. Atomic,
    // because the store thread and the test's thread both use them.
    static std::atomic<bool> letImportGo;
    // Statics outlive one run of the test, so a repeated run would otherwise start with the import
    // already released.
    importHeld = false;
    letImportGo = false;
    // SQL functions and temporary triggers belong to one connection, so they are set up on the
    // thread that will do the writing. The test waits here, or the import could begin before the
    // trigger is in place.
    waitOnStoreThread([] {
        auto& db = LocalDbService::database();
        sqlite3_create_function(
            db.getHandle(), "hold_import", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* context, int, sqlite3_value**) {
                importHeld = true;
                // Only the first row is held up. Once the flag is set, later inserts on this
                // connection pass straight through.
                while (!letImportGo) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                sqlite3_result_null(context);
            },
            nullptr, nullptr);
        // A TEMP trigger is not written to the database file and does not fire for inserts made
        // through other connections. AFTER INSERT means the write has already begun when the
        // function waits.
        db.exec("CREATE TEMP TRIGGER hold_import AFTER INSERT ON main.transactions "
                "BEGIN SELECT hold_import(); END");
    });
    const std::string fileName = (root / "statement.csv").string();
    {
        // The inner block closes the file, so both rows are on disk before the wizard reads it.
        std::ofstream file(fileName);
        file << "Date,Payee,Amount\n2024-03-06,Bakery,-3.50\n2024-03-07,Chemist,-8.00\n";
    }
    QCoro::Task<> import = showImportWizard(window->flowHost(), window->registerController(),
                                            QString::fromStdString(fileName));
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("importDialog") != nullptr; }));
    QDialog* wizard = shownDialog("importDialog");
    clickButton(wizard, "Next");
    auto* confirm = wizard->findChild<QAbstractButton*>(QStringLiteral("importConfirmButton"));
    // The confirm button becomes usable only some time after "Next"; a click before that would be
    // lost.
    ASSERT_TRUE(
        QTest::qWaitFor([confirm] { return confirm->isVisible() && confirm->isEnabled(); }));
    clickButton(wizard, "Import");
    // From here on the import sits inside its open transaction. Pressing sync any earlier would
    // not test the wait.
    ASSERT_TRUE(QTest::qWaitFor([] { return importHeld.load(); }));

    qint64 longestStall = 0;
    QElapsedTimer sinceLast;
    sinceLast.start();
    QTimer probe;
    // An interval of zero fires whenever the event loop comes round, so the longest gap between
    // two firings is the longest time the window could not react.
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { longestStall = std::max(longestStall, sinceLast.restart()); });
    probe.start();
    QTest::mouseClick(toolbarButton("syncButton"), Qt::LeftButton);
    // The sync waits for the import, which goes on after a while longer than the busy timeout.
    QTest::qWait(6000);
    EXPECT_EQ(shownDialog("syncStatusDialog"), nullptr) << "the sync ended while the import wrote";
    letImportGo = true;
    QDialog* report = nullptr;
    // waitForDialog itself waits up to five seconds for each call, so the outer limit allows
    // several attempts before the test gives up.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (report = waitForDialog("syncStatusDialog")) != nullptr; }, 20000));
    // Stopped here so that the wait for the store threads is not measured as a stall of the
    // window.
    probe.stop();
    waitForStoreThreads();

    EXPECT_EQ(report->windowTitle().toStdString(), "Sync Complete");
    EXPECT_EQ(textIn(report, "serverStatusLine"), "Server Status: Connected");
    // The imported rows and the downloaded one.
    EXPECT_EQ(LocalDbService::transactionCount(), 3);
    // A window blocked for the whole wait would show a gap of about 6000 ms; one second leaves
    // room for a slow machine.
    EXPECT_LT(longestStall, 1000) << "the window stood still while the sync waited";
    clickButton(report, "OK");
    letEventsRun();
    // The wizard has been open all along, and the import flow ends only once it is closed.
    clickButton(wizard, "Close");
    awaitFlow(import);
}

} // namespace
