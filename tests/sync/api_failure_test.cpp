// SPDX-License-Identifier: GPL-3.0-or-later
// What kind of failure a server call ended with, as the owner flows tell the user: the status of
// the server's answer travels with the error, and a transport failure or a bad stored address
// is never taken for a refusal.

#include "services/sync/api_failure.h"

#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "services/sync/server_base_url.h"
#include "sync_fixture.h"

#include <SQLiteCpp/Exception.h>

namespace {

template <typename T> QCoro::Task<> discardResult(QCoro::Task<T> task) {
    co_await task;
}

const char* kindName(ApiFailureKind kind) {
    switch (kind) {
    case ApiFailureKind::refused:
        return "refused";
    case ApiFailureKind::throttled:
        return "throttled";
    case ApiFailureKind::declined:
        return "declined";
    case ApiFailureKind::server:
        return "server";
    case ApiFailureKind::transport:
        return "transport";
    case ApiFailureKind::serverAddress:
        return "serverAddress";
    case ApiFailureKind::other:
        return "other";
    }
    return "?";
}

std::exception_ptr invalidAddress() {
    try {
        requireHttpsOrigin(QStringLiteral("http://sync.example.org"));
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

} // namespace

TEST(ApiFailureKindTest, EachCaughtErrorHasItsKind) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        ApiFailureKind kind;
    };
    const Case cases[] = {
        {"refused login", std::make_exception_ptr(GeneralError("Authentication failed", 401)),
         ApiFailureKind::refused},
        {"wrong current password",
         std::make_exception_ptr(GeneralError("Invalid current password", 403)),
         ApiFailureKind::refused},
        {"throttled", std::make_exception_ptr(GeneralError("Authentication failed", 429)),
         ApiFailureKind::throttled},
        {"expired token", std::make_exception_ptr(GeneralError("Token expired", 400)),
         ApiFailureKind::declined},
        {"taken e-mail address", std::make_exception_ptr(GeneralError("taken", 409)),
         ApiFailureKind::declined},
        {"redirect", std::make_exception_ptr(GeneralError("Authentication failed", 301)),
         ApiFailureKind::declined},
        {"server error", std::make_exception_ptr(GeneralError("Authentication failed", 500)),
         ApiFailureKind::server},
        {"gateway", std::make_exception_ptr(GeneralError("", 599)), ApiFailureKind::server},
        {"batch throttled",
         std::make_exception_ptr(ApiException("Failed to batch update transactions", 429, "")),
         ApiFailureKind::throttled},
        {"batch server error",
         std::make_exception_ptr(ApiException("Failed to batch update transactions", 503, "x")),
         ApiFailureKind::server},
        {"batch answer unreadable",
         std::make_exception_ptr(ApiException("Invalid batch update response")),
         ApiFailureKind::server},
        {"answer that is not JSON",
         std::make_exception_ptr(MalformedAnswerError("The server's answer is not valid JSON")),
         ApiFailureKind::server},
        {"connection refused",
         std::make_exception_ptr(
             TransportError(QNetworkReply::ConnectionRefusedError, "Network error: refused")),
         ApiFailureKind::transport},
        {"TLS failure",
         std::make_exception_ptr(
             TransportError(QNetworkReply::SslHandshakeFailedError, "Network error: TLS")),
         ApiFailureKind::transport},
        {"time-out", std::make_exception_ptr(TransportError::timeout(5)),
         ApiFailureKind::transport},
        {"bad stored address", invalidAddress(), ApiFailureKind::serverAddress},
        // Raised before any answer, so no status tells about the server.
        {"stored value not sendable",
         std::make_exception_ptr(GeneralError("The stored password contains a line break")),
         ApiFailureKind::other},
        {"store failure", std::make_exception_ptr(SQLite::Exception("disk I/O error")),
         ApiFailureKind::other},
        {"anything else", std::make_exception_ptr(std::runtime_error("x")), ApiFailureKind::other},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.error) << c.name;
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& error) {
            EXPECT_STREQ(kindName(classifyApiFailure(error)), kindName(c.kind)) << c.name;
        }
    }
}

TEST(ApiFailureKindTest, StatusLeavesTheTextFormAlone) {
    EXPECT_EQ(GeneralError("Authentication failed", 429).text(),
              "Exception: Authentication failed");
    EXPECT_EQ(errorText(GeneralError("Invalid current password", 403)),
              "Exception: Invalid current password");
    EXPECT_EQ(GeneralError("no answer").status(), std::nullopt);
    EXPECT_EQ(GeneralError("answer", 500).status(), 500);
}

class ApiFailureCallTest : public SyncTest {};

// The real calls against answers the fake server scripts: what each failure is taken for, with
// the error's text form as it always was.
TEST_F(ApiFailureCallTest, CallsReportTheKindOfTheirFailure) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> call;
        ScriptedAnswer answer;
        ApiFailureKind kind;
        std::string errorText;
    };
    const auto login = [] { return discardResult(ApiService::loginTest("ann@example.com", "pw")); };
    const auto modify = [] {
        return ApiService::modifyCurrentUser("pw", std::nullopt, "new", std::nullopt);
    };
    const auto reset = [] { return discardResult(ApiService::resetPassword("new", "token")); };
    const auto forgot = [] { return ApiService::requestPasswordReset("ann@example.com"); };
    const std::vector<Case> cases = {
        {"login refused", login, ScriptedAnswer::text(401, "Wrong email address or password"),
         ApiFailureKind::refused, "Exception: Authentication failed"},
        {"login throttled", login,
         ScriptedAnswer::text(429, "Too many failed logins; try again later"),
         ApiFailureKind::throttled, "Exception: Authentication failed"},
        {"login server error", login, ScriptedAnswer::text(500, "oops"), ApiFailureKind::server,
         "Exception: Authentication failed"},
        {"login at something else", login, ScriptedAnswer::text(404, "Not Found"),
         ApiFailureKind::declined, "Exception: Authentication failed"},
        {"login answer not an object", login, ScriptedAnswer::json(nlohmann::json::array()),
         ApiFailureKind::server, ""},
        {"login dropped", login, ScriptedAnswer::dropped(), ApiFailureKind::transport, ""},
        {"wrong current password", modify, ScriptedAnswer::text(403, "Invalid current password"),
         ApiFailureKind::refused, "Exception: Invalid current password"},
        {"expired token", reset, ScriptedAnswer::text(400, "Token expired"),
         ApiFailureKind::declined, "Exception: Token expired"},
        {"reset e-mail not sent", forgot, ScriptedAnswer::text(502, "Bad Gateway"),
         ApiFailureKind::server, "Exception: Bad Gateway"},
    };
    for (const auto& c : cases) {
        server->answerAll(c.answer);
        try {
            run(c.call());
            ADD_FAILURE() << c.name << ": the call succeeded";
        } catch (const std::exception& error) {
            EXPECT_STREQ(kindName(classifyApiFailure(error)), kindName(c.kind)) << c.name;
            if (!c.errorText.empty()) {
                EXPECT_EQ(errorText(error), c.errorText) << c.name;
            }
        }
    }

    // A stored address requests cannot go to fails before anything is sent.
    const std::size_t sent = server->requestCount();
    LocalDbService::setAppState("server_base_url",
                                "http://127.0.0.1:" + std::to_string(server->port()));
    try {
        run(login());
        ADD_FAILURE() << "the call went out";
    } catch (const std::exception& error) {
        EXPECT_STREQ(kindName(classifyApiFailure(error)), kindName(ApiFailureKind::serverAddress));
        EXPECT_TRUE(errorText(error).starts_with("Exception: The server base URL must be"))
            << errorText(error);
    }
    EXPECT_EQ(server->requestCount(), sent);
}
