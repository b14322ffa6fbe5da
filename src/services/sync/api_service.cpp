// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/api_service.h"

#include "common/dev_log.h"
#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"
#include "services/sync/answer_text.h"
#include "services/sync/api_exception.h"
#include "services/sync/http_exchange.h"
#include "services/sync/sync_answer_decoding.h"

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {
using namespace std::chrono_literals;

// These limits span the whole exchange, however steadily data arrives. When one runs out, exchange
// aborts the reply and throws TransportError::timeout.
constexpr auto userLookupTimeLimit = 5s;
constexpr auto passwordResetTimeLimit = 12s;

// Counts code points by skipping UTF-8 continuation bytes, whose top two bits are 10. For "é" (C3
// A9), C3 & C0 is C0 and counts, A9 & C0 is 80 and does not, so the result is 1.
std::size_t characterCount(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char byte) {
        return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }));
}

// A line break in a header value would end the header and start another one.
QByteArray headerValue(const std::string& value, const char* what) {
    // The explicit length 3 keeps the NUL in the search set; without it the text would end before
    // the NUL and only CR and LF would be looked for.
    if (value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        throw GeneralError(std::string("The stored ") + what +
                           " contains a line break and cannot be sent");
    }
    return QByteArray::fromStdString(value);
}

// Built once on first use. call() takes its headers by value, so each request gets a copy and this
// shared list stays unchanged.
const HttpHeaders& jsonHeaders() {
    static const HttpHeaders headers{{"Content-Type", "application/json"}};
    return headers;
}

// Read at every call, so a change of the stored owner takes effect at the next request.
HttpHeaders authHeaders() {
    // A missing owner or password becomes empty text, which headerValue accepts, so its absence
    // raises nothing here.
    const std::string owner =
        LocalDbService::getAppState(AppStateKey::accountOwnerUuid).value_or("");
    const std::string password =
        LocalDbService::getAppState(AppStateKey::userPassword).value_or("");
    devLog("AUTH owner=" + owner + " passwordLength=" + std::to_string(characterCount(password)));
    // headerValue may throw here, which happens while the arguments of call() are still being
    // built, so nothing has been sent.
    return {
        {"Content-Type", "application/json"},
        {"X-Account-Owner-Id", headerValue(owner, "account owner id")},
        {"X-Password", headerValue(password, "password")},
    };
}

// Without a timeLimit, exchange never starts its overall timer and only the idle limit ends a
// stalled call. The idle limit is not set here, so it keeps the default of HttpCall.
HttpCall call(QByteArray method, std::string path, HttpHeaders headers, QByteArray body = {},
              std::optional<std::chrono::seconds> timeLimit = std::nullopt) {
    HttpCall request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.headers = std::move(headers);
    request.body = std::move(body);
    request.timeLimit = timeLimit;
    return request;
}

// A missing value becomes an explicit JSON null, so its key stays in the body instead of being
// dropped.
nlohmann::ordered_json jsonOrNull(const std::optional<std::string>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// dump() throws when a string is not valid UTF-8, so such a payload fails before anything is sent.
QByteArray jsonBody(const nlohmann::ordered_json& body) {
    return QByteArray::fromStdString(body.dump());
}

std::string bodyText(const HttpAnswer& answer) {
    return answerText(answer.body, answer.contentType);
}

// Other success codes such as 201 or 204 raise too. The status travels in the error because
// classifyApiFailure needs it to tell a refusal (401) from a server fault (500).
void requireExactly200(const HttpAnswer& answer, const std::string& failure) {
    if (answer.status != 200) {
        throw GeneralError(failure, answer.status);
    }
}

// The batch call accepts any success status.
void requireSuccess(const HttpAnswer& answer) {
    // Raises ApiException rather than GeneralError, so the caller gets the answer body as a
    // separate value next to the status.
    if (answer.status < 200 || answer.status > 299) {
        throw ApiException("Failed to batch update transactions", answer.status, bodyText(answer));
    }
}
} // namespace

QCoro::Task<nlohmann::json> ApiService::getSyncData(std::optional<std::string> since) {
    // The request, with its read of the stored owner, is built before the stopwatch starts, so the
    // logged time covers only the exchange.
    HttpCall request = call("GET", since ? "/sync?since=" + *since : "/sync", authHeaders());
    QElapsedTimer stopwatch;
    stopwatch.start();
    const HttpAnswer answer = co_await exchange(std::move(request));
    devLog("API SYNC: HTTP GET completed status=" + std::to_string(answer.status) +
           " bytes=" + std::to_string(answer.body.size()) +
           " time=" + std::to_string(stopwatch.elapsed()) + " ms");
    // Tested before decoding, so an error page is reported with its status and text and not as
    // malformed JSON.
    if (answer.status != 200) {
        throw GeneralError("Failed syncing data: status=" + std::to_string(answer.status) +
                               ", body=" + bodyText(answer),
                           answer.status);
    }

    // A first download carries the whole history; parsing it here would freeze the window.
    const auto decoding =
        co_await QtConcurrent::run(decodeSyncAnswer, answer.body, answer.contentType);
    // Logged ahead of the error check, so a parse time that was measured shows up even when the
    // decoding failed afterwards.
    if (decoding->parseMilliseconds) {
        devLog("API SYNC: JSON decode completed in " +
               std::to_string(*decoding->parseMilliseconds) + " ms");
    }
    // The worker hands its failure back as a stored exception. Rethrowing it here gives the
    // awaiting caller the original type, which classifyApiFailure needs for its casts.
    if (decoding->error) {
        std::rethrow_exception(decoding->error);
    }
    devLog("API SYNC: decoded accounts=" + std::to_string(decoding->accountCount) +
           ", transactions=" + std::to_string(decoding->transactionCount));
    co_return std::move(decoding->answer);
}

QCoro::Task<> ApiService::upsertAccount(nlohmann::ordered_json accountPayload) {
    const HttpAnswer answer =
        co_await exchange(call("POST", "/account", authHeaders(), jsonBody(accountPayload)));
    requireExactly200(answer, "Failed upserting account");
}

// A 404 for an account the server does not have raises like any other status but 200; a caller
// that wants to accept it must look at the error's status.
QCoro::Task<> ApiService::deleteAccount(std::string accountId) {
    const HttpAnswer answer =
        co_await exchange(call("DELETE", "/account/" + accountId, authHeaders()));
    requireExactly200(answer, "Failed deleting account");
}

QCoro::Task<BatchSyncResult> ApiService::syncTransactionBatch(nlohmann::ordered_json operations) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["operations"] = std::move(operations);
    const HttpAnswer answer =
        co_await exchange(call("POST", "/sync/transactions/batch", authHeaders(), jsonBody(body)));
    requireSuccess(answer);
    // Uses parseAnswerJson, not parseAnswerObject, so valid JSON of another kind, such as a list,
    // reaches fromJson and raises ApiException there. Text that is not JSON still raises
    // MalformedAnswerError.
    co_return BatchSyncResult::fromJson(parseAnswerJson(answer.body, answer.contentType));
}

// Even with status 200 the answer must be a JSON object; a list or a bare value raises
// MalformedAnswerError.
QCoro::Task<nlohmann::json> ApiService::getCurrentUser() {
    const HttpAnswer answer =
        co_await exchange(call("GET", "/user/current", authHeaders(), {}, userLookupTimeLimit));
    requireExactly200(answer, "Failed loading current user");
    co_return parseAnswerObject(answer.body, answer.contentType);
}

// The headers carry the stored password and the body carries currentPassword. Nothing here updates
// the app state, so after a password change authHeaders goes on sending the old one until the
// caller stores the new one.
QCoro::Task<> ApiService::modifyCurrentUser(std::string currentPassword,
                                            std::optional<std::string> email,
                                            std::optional<std::string> password,
                                            std::optional<std::string> username) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["current_password"] = currentPassword;
    body["username"] = jsonOrNull(username);
    body["email"] = jsonOrNull(email);
    body["password"] = jsonOrNull(password);
    const HttpAnswer answer =
        co_await exchange(call("PUT", "/user/current", authHeaders(), jsonBody(body)));
    // The server's own answer text becomes the error message, so it can be empty when the server
    // sends no body.
    requireExactly200(answer, bodyText(answer));
}

// Sends jsonHeaders, so the credentials under test travel only in the body and the stored owner is
// neither read nor needed.
QCoro::Task<nlohmann::json> ApiService::loginTest(std::string email, std::string password) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = email;
    body["password"] = password;
    const HttpAnswer answer = co_await exchange(
        call("POST", "/user/login-test", jsonHeaders(), jsonBody(body), userLookupTimeLimit));
    // The text is the same for every status but 200, a 500 included; only the status in the error
    // tells a wrong password from a server fault.
    requireExactly200(answer, "Authentication failed");
    co_return parseAnswerObject(answer.body, answer.contentType);
}

QCoro::Task<> ApiService::requestPasswordReset(std::string email) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["email"] = email;
    const HttpAnswer answer = co_await exchange(call("POST", "/user/forgot-password", jsonHeaders(),
                                                     jsonBody(body), passwordResetTimeLimit));
    requireExactly200(answer, bodyText(answer));
}

// The status is judged before the body is parsed. A 200 whose body is not an object therefore
// raises MalformedAnswerError although the server has reported success, so that error does not
// prove the password is unchanged.
QCoro::Task<nlohmann::json> ApiService::resetPassword(std::string newPassword, std::string token) {
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["token"] = token;
    body["password"] = newPassword;
    const HttpAnswer answer = co_await exchange(call("POST", "/user/reset-password", jsonHeaders(),
                                                     jsonBody(body), passwordResetTimeLimit));
    requireExactly200(answer, bodyText(answer));
    co_return parseAnswerObject(answer.body, answer.contentType);
}
