// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/authenticator.h"
#include "core/credential_cache.h"
#include "core/login_throttle.h"
#include "core/mail_sender.h"
#include "core/session_pool.h"
#include "http/access_log.h"
#include "http/server_config.h"

#include <functional>
#include <httplib.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

// What every route handler shares. Nothing in it belongs to a client between requests apart from
// the login throttle and the cache of checked passwords, both of which only ever make the server
// refuse sooner or check faster.
struct ServerContext {
    ServerContext(const ServerConfig& config, AccessLog& log);

    // First, so that a relay the server must not use stops it before the database is touched.
    std::unique_ptr<MailSender> mail;
    AccessLog& log;
    SessionPool sessions;
    LoginThrottle throttle;
    CredentialCache credentials;
    Authenticator authenticator;
};

// Runs a route: turns refusals into their status with a plain-text reason, and anything else
// into a 500 whose details go only to the server's error output.
void respond(httplib::Response& response, const std::function<void()>& route);

using Route = void (*)(ServerContext&, const httplib::Request&, httplib::Response&);
// The route as httplib calls it, run through respond.
httplib::Server::Handler routeHandler(ServerContext& context, Route route);

// The body as a JSON object; InvalidInput otherwise.
nlohmann::json jsonObjectBody(const httplib::Request& request);
void answerJson(httplib::Response& response, const nlohmann::ordered_json& body);

// The owner named by "X-Account-Owner-Id" when "X-Password" is theirs; HttpRefusal 401 or 429
// otherwise.
StoredOwner authenticatedOwner(ServerContext& context, Session& session,
                               const httplib::Request& request);
