// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/store_work_drain.h"

#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "store_fixture.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using StoreWorkDrainTest = StoreTest;

// The note belongs to the code under test, which hands out no pointer to it, so it is searched for
// by object name. One that exists but is hidden does not count.
bool savingNoteIsShown() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QStringLiteral("savingBeforeQuitNote") && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

// A change saved just before the window closed was still on the store thread when the program
// ended, and was lost.
TEST_F(StoreWorkDrainTest, QuittingLetsHandedWorkFinishAndSaysSoWhenItTakesLong) {
    struct Case {
        const char* name;
        std::chrono::milliseconds workTakes;
        bool noteExpected;
    };
    // Work that ends at once must not flash a note, while 1200 ms must bring one up; the delay
    // before it appears has to lie between the two.
    const std::vector<Case> cases = {{"a moment", std::chrono::milliseconds(0), false},
                                     {"long", std::chrono::milliseconds(1200), true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Gives each case an empty database, so that the count of 1 can only come from its own
        // insert.
        resetDatabase();
        // Handed over ahead of the insert, to keep the store thread busy when the drain begins.
        storeThreadPool().start(
            [takes = testCase.workTakes] { std::this_thread::sleep_for(takes); });
        storeThreadPool().start(
            [] { LocalDbService::insertLocalAccount("checking", "chk", "Checking"); });
        std::atomic<bool> noteSeen = false;
        QTimer probe;
        // The note is gone again once the drain returns, so it has to be caught meanwhile. The
        // probe can fire only if the drain keeps the event loop running, and a single sighting is
        // remembered.
        QObject::connect(&probe, &QTimer::timeout, &probe,
                         [&noteSeen] { noteSeen = noteSeen || savingNoteIsShown(); });
        probe.start(50);

        finishStoreWorkBeforeQuitting();

        EXPECT_EQ(LocalDbService::accountCount(), 1);
        EXPECT_EQ(noteSeen.load(), testCase.noteExpected);
        EXPECT_FALSE(savingNoteIsShown());
    }
}

} // namespace
