// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/server_context.h"

#include "core/common/errors.h"
#include "core/common/request_json.h"
#include "core/mail/outbox.h"
#include "core/mail/smtp_relay.h"
#include "http/http_refusal.h"

#include <algorithm>
#include <iostream>

namespace korrowin::server::http {

using auth::CredentialKey;
using auth::LoginOutcome;
using auth::StoredOwner;
using common::Conflict;
using common::InvalidInput;
using common::parseRequestObject;
using common::TooManyRequests;
using db::Session;
using mail::MailSender;
using mail::Outbox;
using mail::SmtpRelay;

namespace {
// Builds what the route handlers share and turns their results or exceptions into answers.
// Handlers refuse by throwing: respond runs the route and gives each kind of exception its status.
// authenticatedOwner checks a request's two login headers through the shared authenticator and
// throws unless they are accepted, so a handler calls it before acting for an owner. mailSender
// picks the relay when one is configured, the outbox folder otherwise.
std::unique_ptr<MailSender> mailSender(const ServerConfig& config) {
    if (config.smtpRelay) {
        return std::make_unique<SmtpRelay>(*config.smtpRelay, config.mailSender);
    }
    return std::make_unique<Outbox>(config.outboxFolder, config.mailSender);
}
} // namespace

// Members are built in the order the header declares them, so the mail sender exists by the time
// background is given it. The log is held by reference, here and in the callback, and must outlive
// the context. The last argument is the longest of three periods: 5, 15 and 60 minutes would give
// 60.
ServerContext::ServerContext(const ServerConfig& config, AccessLog& log)
    : mail(mailSender(config))
    , log(log)
    , sessions(config.databaseUrl, config.threads)
    , authenticator(config.throttle, config.credentialKeyFile
                                         ? CredentialKey::fromFile(*config.credentialKeyFile)
                                         : CredentialKey::random())
    , passwordReset(config.passwordReset)
    , background(
          config.databaseUrl, *mail, [&log](const std::string& line) { log.event(line); },
          std::max({config.throttle.memory, config.passwordReset.perEmail.window,
                    config.passwordReset.perAddress.window})) {}

void answerText(ApiResponse& response, int status, const std::string& reason) {
    response.status = status;
    response.body = reason;
    response.contentType = "text/plain; charset=utf-8";
}

// The first matching handler is taken, so std::exception must stay last: HttpRefusal derives from
// std::runtime_error and would otherwise end as a 500.
void respond(ApiResponse& response, const std::function<void()>& route) {
    try {
        route();
    } catch (const HttpRefusal& refusal) {
        answerText(response, refusal.status(), refusal.what());
    } catch (const InvalidInput& invalid) {
        answerText(response, 400, invalid.what());
    } catch (const Conflict& conflict) {
        answerText(response, 409, conflict.what());
    } catch (const TooManyRequests& refusal) {
        // Thrown, for example, when a JSON value is read as a type it does not have. The library's
        // message is replaced by a fixed one.
        answerText(response, 429, refusal.what());
    } catch (const nlohmann::json::exception&) {
        answerText(response, 400, "The request body holds a value of the wrong kind");
    } catch (const pqxx::broken_connection&) {
        std::cerr << "Database connection lost\n";
        answerText(response, 503, "The database is not reachable; try again later");
    } catch (const std::exception& error) {
        std::cerr << "Request failed: " << error.what() << '\n';
        answerText(response, 500, "Internal server error");
    }
}

nlohmann::json jsonObjectBody(const ApiRequest& request) {
    return parseRequestObject(request.body);
}

void answerJson(ApiResponse& response, const nlohmann::ordered_json& body) {
    response.status = 200;
    response.body = body.dump();
    response.contentType = "application/json";
}

StoredOwner authenticatedOwner(ServerContext& context, Session& session,
                               const ApiRequest& request) {
    const auto login =
        context.authenticator.byOwnerId(session, request.header("X-Account-Owner-Id"),
                                        request.header("X-Password"), request.remoteAddress);
    // Tested first, because the next condition is true for a throttled login too and would answer
    // 401.
    if (login.outcome == LoginOutcome::throttled) {
        throw HttpRefusal(429, "Too many failed logins; try again later");
    }
    // One text covers every other outcome, so the answer does not tell which of the two was wrong.
    if (login.outcome != LoginOutcome::accepted) {
        throw HttpRefusal(401, "Wrong account owner id or password");
    }
    AccessLog::ownerAuthenticated(login.owner->id);
    return *login.owner;
}

} // namespace korrowin::server::http
