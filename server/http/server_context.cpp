// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/server_context.h"

#include "core/errors.h"
#include "core/outbox.h"
#include "core/smtp_relay.h"
#include "http/http_refusal.h"

#include <iostream>

namespace {
std::unique_ptr<MailSender> mailSender(const ServerConfig& config) {
    if (config.smtpRelay) {
        return std::make_unique<SmtpRelay>(*config.smtpRelay, config.mailSender);
    }
    return std::make_unique<Outbox>(config.outboxFolder, config.mailSender);
}

void answerText(httplib::Response& response, int status, const std::string& reason) {
    response.status = status;
    response.set_content(reason, "text/plain; charset=utf-8");
}
} // namespace

ServerContext::ServerContext(const ServerConfig& config, AccessLog& log)
    : mail(mailSender(config))
    , log(log)
    , sessions(config.databaseUrl, config.threads)
    , throttle(config.throttle)
    , authenticator(throttle, credentials) {}

void respond(httplib::Response& response, const std::function<void()>& route) {
    try {
        route();
    } catch (const HttpRefusal& refusal) {
        answerText(response, refusal.status(), refusal.what());
    } catch (const InvalidInput& invalid) {
        answerText(response, 400, invalid.what());
    } catch (const Conflict& conflict) {
        answerText(response, 409, conflict.what());
    } catch (const nlohmann::json::parse_error&) {
        answerText(response, 400, "The request body is not valid JSON");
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

httplib::Server::Handler routeHandler(ServerContext& context, Route route) {
    return [&context, route](const httplib::Request& request, httplib::Response& response) {
        respond(response, [&] { route(context, request, response); });
    };
}

nlohmann::json jsonObjectBody(const httplib::Request& request) {
    auto body = nlohmann::json::parse(request.body);
    if (!body.is_object()) {
        throw InvalidInput("The request body must be a JSON object");
    }
    return body;
}

void answerJson(httplib::Response& response, const nlohmann::ordered_json& body) {
    response.status = 200;
    response.set_content(body.dump(), "application/json");
}

StoredOwner authenticatedOwner(ServerContext& context, Session& session,
                               const httplib::Request& request) {
    const auto login = context.authenticator.byOwnerId(
        session, request.get_header_value("X-Account-Owner-Id"),
        request.get_header_value("X-Password"), request.remote_addr);
    if (login.outcome == LoginOutcome::throttled) {
        throw HttpRefusal(429, "Too many failed logins; try again later");
    }
    if (login.outcome != LoginOutcome::accepted) {
        throw HttpRefusal(401, "Wrong account owner id or password");
    }
    AccessLog::ownerAuthenticated(login.owner->id);
    return *login.owner;
}
