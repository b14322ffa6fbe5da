// SPDX-License-Identifier: GPL-3.0-or-later
// What ApiService puts on the wire: method, target, the headers it sets (in their order) and
// the exact body text, for every operation.

#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"
#include "services/sync/api_service.h"
#include "sync_fixture.h"

#include <QCoroTask>
#include <functional>

namespace {
template <typename T> QCoro::Task<> discardResult(QCoro::Task<T> task) {
    co_await task;
}

const std::vector<std::string> headersTheProgramSets = {"Content-Type", "X-Account-Owner-Id",
                                                        "X-Password"};

// "Name: value" for each header the program sets itself, in the order sent; the HTTP stack's
// own headers (Host, Content-Length, User-Agent, ...) are left out.
std::vector<std::string> programHeaders(const RecordedRequest& request) {
    std::vector<std::string> lines;
    for (const auto& [name, value] : request.headers) {
        for (const auto& own : headersTheProgramSets) {
            if (QString::fromStdString(name).compare(QString::fromStdString(own),
                                                     Qt::CaseInsensitive) == 0) {
                lines.push_back(name + ": " + value);
            }
        }
    }
    return lines;
}

struct RequestCase {
    const char* name;
    std::function<QCoro::Task<>()> call;
    std::string method;
    std::string target;
    bool authenticated;
    std::string body;
};

nlohmann::ordered_json accountPayload() {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["id"] = "acc-1";
    payload["userid"] = nullptr;
    payload["name"] = "Checking";
    payload["account_type"] = "checking";
    payload["current_balance"] = 0;
    payload["updated_at"] = "2024-03-05T14:07:09.000";
    payload["is_deleted"] = 0;
    payload["deleted_at"] = nullptr;
    payload["issync"] = 0;
    return payload;
}

nlohmann::ordered_json batchOperations() {
    nlohmann::ordered_json payload = nlohmann::ordered_json::object();
    payload["id"] = "t-1";
    payload["amount"] = -1234;
    nlohmann::ordered_json operation = nlohmann::ordered_json::object();
    operation["queue_id"] = 7;
    operation["operation"] = "create_transaction";
    operation["transaction_id"] = "t-1";
    operation["payload"] = payload;
    return nlohmann::ordered_json::array({operation});
}

std::vector<RequestCase> requestCases() {
    return {
        {"sync without a last time",
         [] { return discardResult(ApiService::getSyncData(std::nullopt)); }, "GET", "/sync", true,
         ""},
        {"sync since a time, verbatim",
         [] { return discardResult(ApiService::getSyncData("2024-03-05T14:07:09.123+01:00")); },
         "GET", "/sync?since=2024-03-05T14:07:09.123+01:00", true, ""},
        {"sync since an empty time", [] { return discardResult(ApiService::getSyncData("")); },
         "GET", "/sync?since=", true, ""},
        {"account upsert", [] { return ApiService::upsertAccount(accountPayload()); }, "POST",
         "/account", true,
         R"({"id":"acc-1","userid":null,"name":"Checking","account_type":"checking",)"
         R"("current_balance":0,"updated_at":"2024-03-05T14:07:09.000","is_deleted":0,)"
         R"("deleted_at":null,"issync":0})"},
        {"account delete", [] { return ApiService::deleteAccount("acc-1"); }, "DELETE",
         "/account/acc-1", true, ""},
        {"transaction batch",
         [] { return discardResult(ApiService::syncTransactionBatch(batchOperations())); }, "POST",
         "/sync/transactions/batch", true,
         R"({"operations":[{"queue_id":7,"operation":"create_transaction",)"
         R"("transaction_id":"t-1","payload":{"id":"t-1","amount":-1234}}]})"},
        {"current user", [] { return discardResult(ApiService::getCurrentUser()); }, "GET",
         "/user/current", true, ""},
        {"user change",
         [] { return ApiService::modifyCurrentUser("old pw", std::nullopt, "new pw", "newname"); },
         "PUT", "/user/current", true,
         R"({"current_password":"old pw","username":"newname","email":null,"password":"new pw"})"},
        {"login test", [] { return discardResult(ApiService::loginTest("ann@example.com", "pw")); },
         "POST", "/user/login-test", false, R"({"email":"ann@example.com","password":"pw"})"},
        {"password reset request",
         [] { return ApiService::requestPasswordReset("ann@example.com"); }, "POST",
         "/user/forgot-password", false, R"({"email":"ann@example.com"})"},
        {"password reset",
         [] { return discardResult(ApiService::resetPassword("new pw", "tok-1")); }, "POST",
         "/user/reset-password", false, R"({"token":"tok-1","password":"new pw"})"},
    };
}

// An answer every operation accepts.
ScriptedAnswer acceptingAnswer() {
    return ScriptedAnswer::json(
        {{"status", "ok"}, {"processed_queue_ids", nlohmann::json::array()}, {"id", "x"}});
}
} // namespace

using ApiRequestsTest = SyncTest;

TEST_F(ApiRequestsTest, EachOperationSendsItsExactRequest) {
    server->answerAll(acceptingAnswer());
    for (const auto& request : requestCases()) {
        SCOPED_TRACE(request.name);
        const std::size_t before = server->requestCount();
        ASSERT_NO_THROW(run(request.call()));
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), before + 1);
        const RecordedRequest& sent = requests.back();
        EXPECT_EQ(sent.method, request.method);
        EXPECT_EQ(sent.target, request.target);
        EXPECT_EQ(sent.body, request.body);
        const std::vector<std::string> expectedHeaders =
            request.authenticated
                ? std::vector<std::string>{"Content-Type: application/json",
                                           std::string("X-Account-Owner-Id: ") + ownerId,
                                           std::string("X-Password: ") + ownerPassword}
                : std::vector<std::string>{"Content-Type: application/json"};
        EXPECT_EQ(programHeaders(sent), expectedHeaders);
    }
}

TEST_F(ApiRequestsTest, StoredLastSyncTimeIsSentCharacterForCharacter) {
    server->answerAll(acceptingAnswer());
    const std::string since = "2024-03-05T14:07:09.123456+00:00";
    run(ApiService::getSyncData(since));
    EXPECT_EQ(server->requests().back().target, "/sync?since=" + since);
}

TEST_F(ApiRequestsTest, WithoutAnOwnerAuthenticatedCallsStillGoOutWithEmptyCredentials) {
    exec("DELETE FROM app_state WHERE key IN ('account_owner_uuid', 'user_password')");
    server->answerAll(acceptingAnswer());
    run(ApiService::getCurrentUser());
    EXPECT_EQ(programHeaders(server->requests().back()),
              (std::vector<std::string>{"Content-Type: application/json",
                                        "X-Account-Owner-Id: ", "X-Password: "}));
    EXPECT_EQ(logLinesStartingWith("AUTH "),
              std::vector<std::string>{"AUTH owner= passwordLength=0"});
}

TEST_F(ApiRequestsTest, TheOwnerIsReadAtEachCall) {
    server->answerAll(acceptingAnswer());
    run(ApiService::getCurrentUser());
    LocalDbService::setAppState("account_owner_uuid", "second-owner");
    run(ApiService::getCurrentUser());
    EXPECT_EQ(server->requests().back().header("X-Account-Owner-Id"), "second-owner");
}

TEST_F(ApiRequestsTest, ThePasswordNeverReachesTheLog) {
    LocalDbService::setAppState("user_password", "Pässwörd-9");
    server->answerAll(acceptingAnswer());
    for (const auto& request : requestCases()) {
        EXPECT_NO_THROW(run(request.call())) << request.name;
    }
    server->answerAll(ScriptedAnswer::text(500, "rejected"));
    for (const auto& request : requestCases()) {
        EXPECT_ANY_THROW(run(request.call())) << request.name;
    }
    ASSERT_FALSE(logLines.empty());
    for (const auto& line : logLines) {
        EXPECT_EQ(line.find("Pässwörd"), std::string::npos) << line;
    }
    // The length is counted in characters, not bytes.
    EXPECT_EQ(logLinesStartingWith("AUTH ").front(),
              std::string("AUTH owner=") + ownerId + " passwordLength=10");
}

TEST_F(ApiRequestsTest, StoredCredentialsWithALineBreakAreNotSent) {
    LocalDbService::setAppState("account_owner_uuid", "owner\r\nX-Injected: 1");
    server->answerAll(acceptingAnswer());
    try {
        run(ApiService::getCurrentUser());
        FAIL() << "expected a failure";
    } catch (const GeneralError& error) {
        EXPECT_STREQ(error.what(),
                     "The stored account owner id contains a line break and cannot be sent");
    }
    EXPECT_EQ(server->requestCount(), 0u);
}
