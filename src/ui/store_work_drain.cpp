// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/store_work_drain.h"

#include "services/store_thread/store_thread.h"
#include "ui/dialogs/blocking_progress_dialog.h"

#include <QApplication>
#include <QTimer>

namespace {
// Work that ends within this is waited for without a word.
constexpr int quietWaitMs = 300;
constexpr int pollIntervalMs = 20;

bool storeThreadIsIdle() {
    return storeThreadPool().activeThreadCount() == 0;
}
} // namespace

void finishStoreWorkBeforeQuitting() {
    if (!storeThreadPool().waitForDone(quietWaitMs)) {
        BlockingProgressDialog note(nullptr, QStringLiteral("Saving your changes..."));
        note.setObjectName(QStringLiteral("savingBeforeQuitNote"));
        note.show();
        // The event loop runs again meanwhile, so the note paints and the flows that awaited the
        // work finish as they would have.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &note, [] {
            // exit(), not quit(): quit() first asks every window to close, and the note
            // refuses.
            if (storeThreadIsIdle()) {
                QCoreApplication::exit(0);
            }
        });
        poll.start(pollIntervalMs);
        QApplication::exec();
        note.finish();
    }
    waitForStoreThreads();
}
