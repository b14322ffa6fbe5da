// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

// The store thread: one thread, kept for the life of the program, that owns the only connection
// that writes to the database. Every write runs there, the window's changes, imports and
// reconciles as well as a sync run's confirmations and downloads, one piece of work at a time in
// the order it was handed in. Two writing connections raced: an edit committed between an
// upload's check and its act was dropped, and a download failed with "database is locked" while a
// save was in flight. The window also reads long registers there, so it keeps painting while
// 100,000 rows are read or recalculated.
QThreadPool& storeThreadPool();

// A second thread, with its own connection, for reads whose results nobody awaits: they fill what
// the store keeps for later (the typing suggestions) without holding up the store thread's work.
// It never writes.
QThreadPool& readAheadThreadPool();

// Waits until both threads have finished everything handed to them.
void waitForStoreThreads();

// Once both threads have finished their work, each closes its connection, so that a test can
// remove the database's folder: a connection left open on a removed file shares SQLite's locks
// with a new file that gets the same inode, and fails with "disk I/O error". Never used by the
// program.
void closeStoreThreadConnectionsForTesting();

// Whether work handed to the store thread waits behind the work it runs now. Long work that can
// stop at a safe point (a download writing its rows) stops there when this is true, so that the
// user's change waits for a few rows rather than for a whole chunk.
bool storeThreadHasWaitingWork();

namespace store_thread_detail {
// Count the work handed to the store thread that has not started yet.
void workHandedIn();
void workStarted();

template <typename Value> struct Outcome {
    std::optional<Value> value;
    std::exception_ptr error;
};
struct NoValue {};

template <typename Work>
using HeldValue = std::conditional_t<std::is_void_v<std::invoke_result_t<Work>>, NoValue,
                                     std::invoke_result_t<Work>>;

// Starts `work` on the store thread, catching what it throws. A plain function rather than a
// lambda made inside the coroutine below: GCC 12 destroyed such a lambda's moved capture twice.
// The outcome travels behind a pointer because awaiting a future copies its result, and a
// register of 100,000 rows copied on the UI thread is the very stall this thread is for.
template <typename Work> QFuture<std::shared_ptr<Outcome<HeldValue<Work>>>> start(Work work) {
    using Result = Outcome<HeldValue<Work>>;
    workHandedIn();
    return QtConcurrent::run(&storeThreadPool(), [work = std::move(work)]() {
        workStarted();
        auto result = std::make_shared<Result>();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Work>>) {
                work();
                result->value = NoValue{};
            } else {
                result->value = work();
            }
        } catch (...) {
            result->error = std::current_exception();
        }
        return result;
    });
}

} // namespace store_thread_detail

// Runs `work` on the store thread and resumes the awaiting coroutine on its own thread with the
// result, or with the exception `work` threw.
template <typename Work> QCoro::Task<std::invoke_result_t<Work>> onStoreThread(Work work) {
    const auto outcome = co_await store_thread_detail::start(std::move(work));
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<std::invoke_result_t<Work>>) {
        co_return std::move(*outcome->value);
    }
}

// The same, blocking the calling thread until the work is done: for start-up, before there is an
// event loop to keep running, and for tests. Not through QFuture::result(), which runs work that
// has not started yet on the waiting thread itself.
template <typename Work> std::invoke_result_t<Work> waitOnStoreThread(Work work) {
    std::packaged_task<std::invoke_result_t<Work>()> task(std::move(work));
    auto done = task.get_future();
    store_thread_detail::workHandedIn();
    storeThreadPool().start([&task] {
        store_thread_detail::workStarted();
        task();
    });
    return done.get();
}
