// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/sync/batch_sync_result.h"

#include <QCoroTask>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The program's only link to the companion server. Every operation sends one HTTPS request to
// the configured server base URL and decodes its answer; nothing is kept between calls and
// nothing is stored locally. Authenticated operations read the owner id and password from the
// app state right before their request.
//
// Failures: syncTransactionBatch raises ApiException; the other operations raise GeneralError
// with the messages below, carrying the answer's status. Any call may also raise TransportError
// (no complete answer, including a time-out), MalformedAnswerError (an answer that is not the JSON
// the call reads) and InvalidServerAddress (nothing sent). classifyApiFailure (api_failure.h)
// tells them apart for the user.
class ApiService {
public:
    ApiService() = delete;

    // GET "/sync", or "/sync?since=" with `since` appended verbatim. The answer is decoded off the
    // UI thread. Returns the whole decoded object; "accounts" and "transactions", when present
    // and not null, are lists of objects that carry a text "id".
    static QCoro::Task<nlohmann::json> getSyncData(std::optional<std::string> since);
    // POST "/account" with the account payload as it is.
    static QCoro::Task<> upsertAccount(nlohmann::ordered_json accountPayload);
    // DELETE "/account/<id>".
    static QCoro::Task<> deleteAccount(std::string accountId);
    // POST "/sync/transactions/batch" with {"operations": operations}; any status 200 to 299.
    static QCoro::Task<BatchSyncResult> syncTransactionBatch(nlohmann::ordered_json operations);
    // GET "/user/current", 5 seconds at most.
    static QCoro::Task<nlohmann::json> getCurrentUser();
    // PUT "/user/current"; a null value leaves that value unchanged on the server.
    static QCoro::Task<> modifyCurrentUser(std::string currentPassword,
                                           std::optional<std::string> email,
                                           std::optional<std::string> password,
                                           std::optional<std::string> username);
    // POST "/user/login-test", unauthenticated, 5 seconds at most.
    static QCoro::Task<nlohmann::json> loginTest(std::string email, std::string password);
    // POST "/user/forgot-password", unauthenticated, 12 seconds at most.
    static QCoro::Task<> requestPasswordReset(std::string email);
    // POST "/user/reset-password", unauthenticated, 12 seconds at most.
    static QCoro::Task<nlohmann::json> resetPassword(std::string newPassword, std::string token);
};
