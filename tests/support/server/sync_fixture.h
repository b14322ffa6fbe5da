// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "fake_server.h"
#include "store_fixture.h"

#include <QCoroTask>
#include <QEventLoop>
#include <QPointer>
#include <QSslConfiguration>
#include <QTimer>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

// A fresh store, a fake HTTPS server whose CA this test (and only this test) trusts, the app
// state pointing at that server and an owner configured.
class SyncTest : public StoreTest {
protected:
    static constexpr const char* ownerId = "7f1c2a9e-3b4d-4e5f-8a6b-9c0d1e2f3a4b";
    static constexpr const char* ownerPassword = "correct horse battery staple";

    void SetUp() override;
    void TearDown() override;

    // Adds the CA to the default TLS configuration, as only tests may.
    static void trustCertificateAuthority(const std::string& pem);
    void useServer(const FakeServer& other);

    // Runs the coroutine to its end in a local event loop (test code only) and returns its
    // result or rethrows its error. A coroutine still running after the limit fails the test.
    template <typename T>
    T run(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(30));

    // Keeps the event loop running until the condition holds; false after the limit.
    static bool waitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds limit = std::chrono::seconds(10));

    std::unique_ptr<FakeServer> server;

private:
    QSslConfiguration savedTlsConfiguration;
};

namespace sync_fixture_detail {
template <typename T> struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QPointer<QEventLoop> loop;
};

template <typename T>
QCoro::Task<> awaitInto(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop) {
        outcome->loop->quit();
    }
}
} // namespace sync_fixture_detail

// A coroutine started by a test, which can look around (with waitUntil) before collecting the
// result.
template <typename T> class RunningTask {
public:
    explicit RunningTask(QCoro::Task<T> task)
        : outcome(std::make_shared<sync_fixture_detail::Outcome<T>>())
        , driver(sync_fixture_detail::awaitInto(std::move(task), outcome)) {}

    bool isDone() const { return outcome->done; }

    // Runs a local event loop (test code only) until the coroutine ends; returns its result or
    // rethrows its error. Still running after the limit fails the test.
    T result(std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        if (!outcome->done) {
            QEventLoop loop;
            outcome->loop = &loop;
            QTimer::singleShot(limit, &loop, &QEventLoop::quit);
            loop.exec();
        }
        if (!outcome->done) {
            throw std::runtime_error("The coroutine did not finish within the test's limit");
        }
        if (outcome->error) {
            std::rethrow_exception(outcome->error);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*outcome->value);
        }
    }

private:
    std::shared_ptr<sync_fixture_detail::Outcome<T>> outcome;
    QCoro::Task<> driver;
};

template <typename T> T SyncTest::run(QCoro::Task<T> task, std::chrono::milliseconds limit) {
    return RunningTask<T>(std::move(task)).result(limit);
}
