// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/flow_launcher.h"

#include "common/dev_log.h"
#include "services/sync/api_exception.h"

#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Checks what launchFlow does with a coroutine nobody awaits: an escaping exception becomes one
// log line under the given name, and success logs nothing. The fixture collects log lines through
// its own sink, while two small coroutines fail or finish after a 10 ms timer, so the tests must
// run the event loop to see the outcome.
class FlowLauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousSink = setDevLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    // The sink captures this fixture, so it must be replaced before the fixture is destroyed.
    void TearDown() override { setDevLogSink(previousSink); }

    std::vector<std::string> lines;
    DevLogSink previousSink;
};

// Throws after it has waited, the way a flow fails after its dialog or request.
QCoro::Task<> failAfterAWait(std::exception_ptr failure) {
    co_await QCoro::sleepFor(10ms);
    std::rethrow_exception(failure);
}

// The flag must outlive the wait, since it is written through the pointer after resuming.
QCoro::Task<> finishAfterAWait(bool* finished) {
    co_await QCoro::sleepFor(10ms);
    *finished = true;
}

TEST_F(FlowLauncherTest, ErrorOfAFlowNobodyAwaitsIsLoggedUnderItsName) {
    const struct {
        const char* name;
        std::exception_ptr failure;
        std::string expected;
    } cases[] = {
        {"plain error", std::make_exception_ptr(std::runtime_error("disk full")),
         "FLOW: delete transaction ended with an error: disk full"},
        {"error with a text form", std::make_exception_ptr(GeneralError("no owner")),
         "FLOW: delete transaction ended with an error: Exception: no owner"},
        {"something that is no exception", std::make_exception_ptr(42),
         "FLOW: delete transaction ended with an unknown error"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        lines.clear();
        launchFlow(failAfterAWait(testCase.failure), "delete transaction");
        // launchFlow returns at the coroutine's first wait, before the exception is thrown.
        EXPECT_TRUE(lines.empty()) << "logged before the flow failed";
        ASSERT_TRUE(QTest::qWaitFor([this] { return !lines.empty(); }));
        EXPECT_EQ(lines, std::vector<std::string>{testCase.expected});
    }
}

TEST_F(FlowLauncherTest, FlowThatSucceedsLogsNothing) {
    bool finished = false;
    launchFlow(finishAfterAWait(&finished), "sync");
    ASSERT_TRUE(QTest::qWaitFor([&finished] { return finished; }));
    // The flag is set before the coroutine has ended, so this leaves time for a late line.
    QTest::qWait(20);
    EXPECT_TRUE(lines.empty());
}

} // namespace
