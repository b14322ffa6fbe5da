// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/user_routes.h"

#include "core/errors.h"
#include "core/json_fields.h"
#include "core/mail_message.h"
#include "core/password_reset.h"
#include "http/http_refusal.h"

namespace {
nlohmann::ordered_json ownerRecord(const StoredOwner& owner) {
    return {{"id", owner.id}, {"username", owner.username}, {"email", owner.email}};
}

std::string requiredString(const nlohmann::json& body, const char* key) {
    const auto value = json_fields::optionalText(body, key, "Request");
    if (!value) {
        throw InvalidInput(std::string("Request: \"") + key + "\" is required");
    }
    return *value;
}

void loginTest(ServerContext& context, const httplib::Request& request,
               httplib::Response& response) {
    const auto body = jsonObjectBody(request);
    const std::string email = requiredString(body, "email");
    const std::string password = requiredString(body, "password");
    auto session = context.sessions.acquire();
    const auto login =
        context.authenticator.byEmail(*session, email, password, request.remote_addr);
    if (login.outcome == LoginOutcome::throttled) {
        throw HttpRefusal(429, "Too many failed logins; try again later");
    }
    if (login.outcome != LoginOutcome::accepted) {
        throw HttpRefusal(401, "Wrong email address or password");
    }
    AccessLog::ownerAuthenticated(login.owner->id);
    answerJson(response, ownerRecord(*login.owner));
}

void currentUser(ServerContext& context, const httplib::Request& request,
                 httplib::Response& response) {
    auto session = context.sessions.acquire();
    answerJson(response, ownerRecord(authenticatedOwner(context, *session, request)));
}

void modifyCurrentUser(ServerContext& context, const httplib::Request& request,
                       httplib::Response& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    const auto body = jsonObjectBody(request);
    const std::string current = requiredString(body, "current_password");
    const auto check =
        context.authenticator.byOwnerId(*session, owner.id, current, request.remote_addr);
    if (check.outcome == LoginOutcome::throttled) {
        throw HttpRefusal(429, "Too many failed logins; try again later");
    }
    if (check.outcome != LoginOutcome::accepted) {
        throw HttpRefusal(403, "Invalid current password");
    }
    changeOwner(*session, owner.id,
                {.username = json_fields::optionalText(body, "username", "Request"),
                 .email = json_fields::optionalText(body, "email", "Request"),
                 .password = json_fields::optionalText(body, "password", "Request")});
    answerJson(response, ownerRecord(*findOwner(*session, owner.id)));
}

// A mail that could not be sent is only logged: an answer that differed would tell the caller
// that the address belongs to an owner.
void sendResetMail(ServerContext& context, const ResetRequest& reset) {
    const std::string recipient = "mail to=*@" + addressDomain(reset.email);
    try {
        context.mail->send(passwordResetMail(reset.email, reset.username, reset.token));
        context.log.event(recipient + " sent");
    } catch (const std::exception& error) {
        context.log.event(recipient + " failed: " + error.what());
    }
}

void forgotPassword(ServerContext& context, const httplib::Request& request,
                    httplib::Response& response) {
    const auto body = jsonObjectBody(request);
    const std::string email = requiredString(body, "email");
    // The database session goes back to the pool before a relay may keep the request waiting.
    const auto reset = [&] {
        auto session = context.sessions.acquire();
        return requestPasswordReset(*session, email);
    }();
    if (reset) {
        sendResetMail(context, *reset);
    }
    answerJson(response, {{"message", "If the address belongs to an account owner, a reset "
                                      "email is on its way."}});
}

void resetPasswordRoute(ServerContext& context, const httplib::Request& request,
                        httplib::Response& response) {
    const auto body = jsonObjectBody(request);
    const std::string token = requiredString(body, "token");
    const std::string password = requiredString(body, "password");
    auto session = context.sessions.acquire();
    const std::string ownerId = resetPassword(*session, token, password);
    AccessLog::ownerAuthenticated(ownerId);
    answerJson(response, {{"account_owner_uuid", ownerId}});
}

} // namespace

void addUserRoutes(httplib::Server& server, ServerContext& context) {
    server.Post("/user/login-test", routeHandler(context, loginTest));
    server.Get("/user/current", routeHandler(context, currentUser));
    server.Put("/user/current", routeHandler(context, modifyCurrentUser));
    server.Post("/user/forgot-password", routeHandler(context, forgotPassword));
    server.Post("/user/reset-password", routeHandler(context, resetPasswordRoute));
}
