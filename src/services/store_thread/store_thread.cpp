// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store_thread/store_thread.h"

#include "services/store/local_db_service.h"

#include <QThread>
#include <atomic>
#include <future>

namespace {
std::atomic<int> waitingWork{0};
} // namespace

bool storeThreadHasWaitingWork() {
    return waitingWork.load(std::memory_order_relaxed) > 0;
}

void store_thread_detail::workHandedIn() {
    waitingWork.fetch_add(1, std::memory_order_relaxed);
}

void store_thread_detail::workStarted() {
    waitingWork.fetch_sub(1, std::memory_order_relaxed);
}

QThreadPool& storeThreadPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(1);
        made->setExpiryTimeout(-1); // the one thread, and its connection, stay
        return made;
    }();
    return *pool;
}

QThreadPool& readAheadThreadPool() {
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool();
        made->setMaxThreadCount(1);
        // Reading ahead must never slow what the user waits for: its thread runs only on a
        // core nothing else wants.
        made->setThreadPriority(QThread::IdlePriority);
        return made;
    }();
    return *pool;
}

void waitForStoreThreads() {
    storeThreadPool().waitForDone();
    readAheadThreadPool().waitForDone();
}

void closeStoreThreadConnectionsForTesting() {
    waitOnStoreThread(&LocalDbService::closeDatabaseForTesting);
    std::promise<void> closed;
    readAheadThreadPool().start([&closed] {
        LocalDbService::closeDatabaseForTesting();
        closed.set_value();
    });
    closed.get_future().wait();
}
