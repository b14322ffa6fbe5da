// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/sync_routes.h"

#include "core/sync/accounts.h"
#include "core/sync/batch_apply.h"
#include "core/sync/batch_request.h"
#include "core/sync/download.h"

namespace korrowin::server::http {

using auth::StoredOwner;
using sync::applyTransactionBatch;
using sync::BatchResult;
using sync::downloadChanges;
using sync::parseBatch;
using sync::softDeleteAccount;
using sync::upsertAccount;

namespace {
// Connects the sync endpoints to the functions that change and read an owner's data. Each handler
// acquires a session, authenticates on it and passes the id from that login to the sync function,
// on the same session. A failure leaves the handler as an exception, so answerJson is reached only
// after the work has succeeded.
const nlohmann::ordered_json okAnswer = {{"status", "ok"}};

void upsertAccountRoute(ServerContext& context, const ApiRequest& request, ApiResponse& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    // The body is parsed only after the login is accepted: wrong credentials with malformed JSON
    // get 401, not 400.
    upsertAccount(*session, owner.id, jsonObjectBody(request));
    answerJson(response, okAnswer);
}

void deleteAccountRoute(ServerContext& context, const ApiRequest& request, ApiResponse& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    // The segment the star matched: "/account/42" passes "42".
    softDeleteAccount(*session, owner.id, request.pathParameter);
    answerJson(response, okAnswer);
}

void transactionBatchRoute(ServerContext& context, const ApiRequest& request,
                           ApiResponse& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    // The whole batch is parsed before any of it is applied, so a body that parseBatch rejects
    // changes nothing.
    const auto operations = parseBatch(jsonObjectBody(request));
    const BatchResult result = applyTransactionBatch(*session, owner.id, operations);
    // Made an array explicitly, so that with no superseded rows the client gets [] and not null.
    auto superseded = nlohmann::ordered_json::array();
    for (const auto& row : result.superseded) {
        superseded.push_back({{"id", row.transactionId}, {"fields", row.fields}});
    }
    answerJson(response, {{"status", "ok"},
                          {"processed_queue_ids", result.processedQueueIds},
                          {"superseded", std::move(superseded)},
                          {"recalculated_accounts", result.recalculatedAccounts}});
}

void downloadRoute(ServerContext& context, const ApiRequest& request, ApiResponse& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    answerJson(response, downloadChanges(*session, owner.id, request.queryValue("since")));
}

} // namespace

// The method is part of each entry: DELETE on "/account" without an id matches only the POST entry
// and gives 405.
void addSyncRoutes(Router& router) {
    router.add("POST", "/account", upsertAccountRoute);
    router.add("DELETE", "/account/*", deleteAccountRoute);
    router.add("POST", "/sync/transactions/batch", transactionBatchRoute);
    router.add("GET", "/sync", downloadRoute);
}

} // namespace korrowin::server::http
