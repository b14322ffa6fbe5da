// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store_thread/store_thread.h"

#include <QTest>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Awaits store work and keeps what came back, or the error's text.
struct Received {
    // Holds results of work that returned; work that threw leaves its text in errors instead.
    std::vector<int> values;
    std::vector<std::string> errors;
    int finished = 0;
};

// The work is taken by value, so the coroutine keeps it while suspended. The target is only
// pointed to and must outlive the coroutine.
QCoro::Task<> receive(Received* received, std::function<int()> work) {
    try {
        // An exception from the work is thrown again at the co_await, so nothing is pushed for it.
        received->values.push_back(co_await onStoreThread(std::move(work)));
    } catch (const std::exception& error) {
        received->errors.emplace_back(error.what());
    }
    // Counted after success and failure alike, so that the wait for 3 also ends when work fails.
    ++received->finished;
}

TEST(StoreThread, WorkRunsOffTheUiThreadOneAtATimeInOrderAndItsErrorsComeBack) {
    QThread* const uiThread = QThread::currentThread();
    std::mutex lock;
    std::vector<QThread*> workThreads;
    std::vector<int> order;
    const auto work = [&](int value, std::chrono::milliseconds takes, bool fails) {
        // The arguments are captured by value, since work() has returned long before the inner
        // lambda runs.
        return [&, value, takes, fails] {
            std::this_thread::sleep_for(takes);
            const std::lock_guard guard(lock);
            workThreads.push_back(QThread::currentThread());
            order.push_back(value);
            if (fails) {
                throw std::runtime_error("disk I/O error");
            }
            return value * 10;
        };
    };

    Received received;
    // The first takes longest: a second thread would let the others overtake it.
    auto first = receive(&received, work(1, 50ms, false));
    // The failure sits in the middle, so that the third shows the thread goes on after an error.
    auto second = receive(&received, work(2, 0ms, true));
    auto third = receive(&received, work(3, 0ms, false));
    EXPECT_EQ(received.finished, 0) << "the caller went on while the work ran";
    // Waiting here handles events, which lets the coroutines resume.
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.finished == 3; }, 5000));

    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // 2 is missing here but present in order: it ran, then threw.
    EXPECT_EQ(received.values, (std::vector<int>{10, 30}));
    EXPECT_EQ(received.errors, std::vector<std::string>{"disk I/O error"});
    ASSERT_EQ(workThreads.size(), 3u);
    EXPECT_NE(workThreads[0], uiThread);
    EXPECT_EQ(workThreads[1], workThreads[0]);
    EXPECT_EQ(workThreads[2], workThreads[0]);
}

} // namespace
