// SPDX-License-Identifier: GPL-3.0-or-later
// Answers that never come or never arrive whole, servers the client must not trust, base URLs
// it must not use, and the time limits.

#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "services/sync/http_exchange.h"
#include "services/sync/server_base_url.h"
#include "sync_fixture.h"

#include <QElapsedTimer>

namespace {
using namespace std::chrono_literals;

template <typename T> QCoro::Task<> discardResult(QCoro::Task<T> task) {
    co_await task;
}

struct TimedOutcome {
    bool done = false;
    bool timedOut = false;
    std::string error;
    qint64 milliseconds = 0;
};

QCoro::Task<> timeCall(QCoro::Task<> call, std::shared_ptr<TimedOutcome> outcome) {
    QElapsedTimer clock;
    clock.start();
    try {
        co_await call;
    } catch (const TransportError& error) {
        outcome->timedOut = error.isTimeout();
        outcome->error = error.what();
    } catch (const std::exception& error) {
        outcome->error = error.what();
    }
    outcome->milliseconds = clock.elapsed();
    outcome->done = true;
}
} // namespace

using ApiTransportTest = SyncTest;

TEST_F(ApiTransportTest, DroppedConnectionFailsWithTheTransportError) {
    server->answerAll(ScriptedAnswer::dropped());
    for (const auto& call : std::vector<std::function<QCoro::Task<>()>>{
             [] { return discardResult(ApiService::getSyncData(std::nullopt)); },
             [] { return discardResult(ApiService::syncTransactionBatch({})); },
             [] { return discardResult(ApiService::loginTest("a@example.com", "pw")); }}) {
        try {
            run(call());
            ADD_FAILURE() << "expected a transport error";
        } catch (const TransportError& error) {
            EXPECT_FALSE(error.isTimeout());
            EXPECT_TRUE(std::string(error.what()).starts_with("Network error: ")) << error.what();
        }
    }
    EXPECT_GE(server->requestCount(), 3u);
}

TEST_F(ApiTransportTest, UntrustedCertificatesAreRefused) {
    struct Case {
        const char* name;
        std::vector<std::string> certificateHosts;
        bool trustItsAuthority;
    };
    for (const auto& [name, hosts, trusted] : std::vector<Case>{
             {"certificate from an unknown authority", {"127.0.0.1", "localhost"}, false},
             {"certificate for another host name", {"sync.example.org"}, true}}) {
        FakeServer other(hosts);
        if (trusted) {
            trustCertificateAuthority(other.caCertificatePem());
        }
        other.answerAll(ScriptedAnswer::json({{"username", "ann"}}));
        useServer(other);
        try {
            run(ApiService::getCurrentUser());
            ADD_FAILURE() << name << ": the request went through";
        } catch (const TransportError& error) {
            EXPECT_EQ(error.code(), QNetworkReply::SslHandshakeFailedError)
                << name << ": " << error.what();
        }
        EXPECT_EQ(other.requestCount(), 0u) << name;
    }
}

TEST_F(ApiTransportTest, OnlyHttpsOriginsAreUsed) {
    const std::string port = std::to_string(server->port());
    server->answerAll(ScriptedAnswer::json({{"username", "ann"}}));
    for (const std::string& refused :
         {"http://127.0.0.1:" + port, "ftp://127.0.0.1:" + port, std::string("https://"),
          "https://127.0.0.1:" + port + "/api", "https://127.0.0.1:" + port + "?x=1",
          "https://user:secret@127.0.0.1:" + port, std::string("127.0.0.1:") + port,
          std::string("not a url")}) {
        LocalDbService::setAppState("server_base_url", refused);
        try {
            run(ApiService::getCurrentUser());
            ADD_FAILURE() << refused << " was used";
        } catch (const GeneralError& error) {
            EXPECT_EQ(errorText(error).find("secret"), std::string::npos);
            EXPECT_TRUE(
                std::string(error.what()).starts_with("The server base URL must be an https://"))
                << error.what();
        }
    }
    EXPECT_EQ(server->requestCount(), 0u);

    LocalDbService::setAppState("server_base_url", server->baseUrl() + "/");
    run(ApiService::getCurrentUser());
    EXPECT_EQ(server->requests().back().target, "/user/current");
}

TEST_F(ApiTransportTest, BuildDefaultServesWhenNothingIsStored) {
    exec("DELETE FROM app_state WHERE key = 'server_base_url'");
    EXPECT_EQ(serverBaseUrl(), QStringLiteral(KORROWIN_DEFAULT_SERVER_BASE_URL));
}

// The four limited calls against a server that never answers, and the sync download, which
// has no limit, against one that answers after six seconds, all at once.
TEST_F(ApiTransportTest, TimeLimitsEndCallsThatGetNoAnswer) {
    server->setScript([](const RecordedRequest& request) {
        if (request.path() == "/sync") {
            ScriptedAnswer late = ScriptedAnswer::json(nlohmann::json::object());
            late.delay = 6s;
            return late;
        }
        if (request.path() == "/user/login-test") {
            // Arrives after the limit and must be ignored.
            ScriptedAnswer late = ScriptedAnswer::json({{"id", "x"}});
            late.delay = 6s;
            return late;
        }
        return ScriptedAnswer::never();
    });
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> call;
        qint64 limitMilliseconds; // 0: no limit, the call must succeed
    };
    const std::vector<Case> cases = {
        {"login test", [] { return discardResult(ApiService::loginTest("a@example.com", "pw")); },
         5000},
        {"current user", [] { return discardResult(ApiService::getCurrentUser()); }, 5000},
        {"reset request", [] { return ApiService::requestPasswordReset("a@example.com"); }, 12000},
        {"reset", [] { return discardResult(ApiService::resetPassword("pw", "tok")); }, 12000},
        {"sync download", [] { return discardResult(ApiService::getSyncData(std::nullopt)); }, 0},
    };
    std::vector<std::shared_ptr<TimedOutcome>> outcomes;
    std::vector<QCoro::Task<>> running;
    for (const auto& testCase : cases) {
        outcomes.push_back(std::make_shared<TimedOutcome>());
        running.push_back(timeCall(testCase.call(), outcomes.back()));
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(outcomes.begin(), outcomes.end(), [](auto& o) { return o->done; });
        },
        20s));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const auto& outcome = *outcomes[i];
        if (cases[i].limitMilliseconds == 0) {
            EXPECT_EQ(outcome.error, "");
            EXPECT_GE(outcome.milliseconds, 6000);
            continue;
        }
        EXPECT_TRUE(outcome.timedOut) << outcome.error;
        EXPECT_GE(outcome.milliseconds, cases[i].limitMilliseconds);
        EXPECT_LT(outcome.milliseconds, cases[i].limitMilliseconds + 3000);
    }
    EXPECT_EQ(outcomes[0]->error, "Timed out: no complete answer from the server within 5 seconds");
}

TEST_F(ApiTransportTest, CallsWithoutATimeLimitGiveUpOnAConnectionThatStaysSilent) {
    server->answerAll(ScriptedAnswer::never());
    HttpCall call;
    call.method = "GET";
    call.path = "/sync";
    call.idleLimit = 1s;
    QElapsedTimer clock;
    clock.start();
    try {
        run(exchange(call));
        FAIL() << "expected the idle limit to end the call";
    } catch (const TransportError& error) {
        EXPECT_TRUE(error.isTimeout());
        EXPECT_STREQ(error.what(), "Timed out: no data from the server for 1 seconds");
    }
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_LT(clock.elapsed(), 5000);
}
