// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/sync_routes.h"

#include "core/accounts.h"
#include "core/batch_request.h"
#include "core/download.h"
#include "core/transaction_batch.h"

namespace {
const nlohmann::ordered_json okAnswer = {{"status", "ok"}};

void upsertAccountRoute(ServerContext& context, const httplib::Request& request,
                        httplib::Response& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    upsertAccount(*session, owner.id, jsonObjectBody(request));
    answerJson(response, okAnswer);
}

void deleteAccountRoute(ServerContext& context, const httplib::Request& request,
                        httplib::Response& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    softDeleteAccount(*session, owner.id, request.matches[1].str());
    answerJson(response, okAnswer);
}

void transactionBatchRoute(ServerContext& context, const httplib::Request& request,
                           httplib::Response& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    const auto operations = parseBatch(jsonObjectBody(request));
    const BatchResult result = applyTransactionBatch(*session, owner.id, operations);
    answerJson(response, {{"status", "ok"},
                          {"processed_queue_ids", result.processedQueueIds},
                          {"recalculated_accounts", result.recalculatedAccounts}});
}

void downloadRoute(ServerContext& context, const httplib::Request& request,
                   httplib::Response& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    const auto since =
        request.has_param("since") ? std::optional(request.get_param_value("since")) : std::nullopt;
    answerJson(response, downloadChanges(*session, owner.id, since));
}

} // namespace

void addSyncRoutes(httplib::Server& server, ServerContext& context) {
    server.Post("/account", routeHandler(context, upsertAccountRoute));
    server.Delete(R"(/account/([^/]+))", routeHandler(context, deleteAccountRoute));
    server.Post("/sync/transactions/batch", routeHandler(context, transactionBatchRoute));
    server.Get("/sync", routeHandler(context, downloadRoute));
}
