// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/user_routes.h"

#include "core/auth/password_reset.h"
#include "core/auth/user_requests.h"
#include "http/http_refusal.h"

namespace korrowin::server::http {

using auth::changeOwner;
using auth::findOwner;
using auth::LoginOutcome;
using auth::readForgotPasswordRequest;
using auth::readLoginRequest;
using auth::readOwnerChangeRequest;
using auth::readResetPasswordRequest;
using auth::requestPasswordReset;
using auth::resetPassword;
using auth::StoredOwner;

namespace {
// Answers requests about an owner's login, record and password reset. The "/user/current" handlers
// authenticate by the request headers, loginTest by an email address and password in the body, and
// the two reset handlers ask for no login. ownerRecord is the one form in which an owner is sent
// back, limited to id, username and email. Handlers that establish the owner without
// authenticatedOwner report the id to the access log themselves.
nlohmann::ordered_json ownerRecord(const StoredOwner& owner) {
    return {{"id", owner.id}, {"username", owner.username}, {"email", owner.email}};
}

void loginTest(ServerContext& context, const ApiRequest& request, ApiResponse& response) {
    // Read before a session is acquired, so a malformed body never takes one from the pool.
    const auto credentials = readLoginRequest(jsonObjectBody(request));
    auto session = context.sessions.acquire();
    const auto login = context.authenticator.byEmail(*session, credentials.email,
                                                     credentials.password, request.remoteAddress);
    if (login.outcome == LoginOutcome::throttled) {
        throw HttpRefusal(429, "Too many failed logins; try again later");
    }
    if (login.outcome != LoginOutcome::accepted) {
        throw HttpRefusal(401, "Wrong email address or password");
    }
    AccessLog::ownerAuthenticated(login.owner->id);
    answerJson(response, ownerRecord(*login.owner));
}

void currentUser(ServerContext& context, const ApiRequest& request, ApiResponse& response) {
    auto session = context.sessions.acquire();
    answerJson(response, ownerRecord(authenticatedOwner(context, *session, request)));
}

void modifyCurrentUser(ServerContext& context, const ApiRequest& request, ApiResponse& response) {
    auto session = context.sessions.acquire();
    const StoredOwner owner = authenticatedOwner(context, *session, request);
    const auto change = readOwnerChangeRequest(jsonObjectBody(request));
    // A second check, on the password in the body: accepted headers alone do not allow a change.
    // It can be throttled like the first.
    const auto check = context.authenticator.byOwnerId(*session, owner.id, change.currentPassword,
                                                       request.remoteAddress);
    if (check.outcome == LoginOutcome::throttled) {
        throw HttpRefusal(429, "Too many failed logins; try again later");
    }
    if (check.outcome != LoginOutcome::accepted) {
        // 403 and not 401, because the request's own login was accepted and only the confirmation
        // failed.
        throw HttpRefusal(403, "Invalid current password");
    }
    changeOwner(*session, owner.id, change.changes);
    // Read again after the change, since owner still holds the values from before it.
    answerJson(response, ownerRecord(*findOwner(*session, owner.id)));
}

// The mail goes out from the server's mail thread: the answer, and its time, are the same
// whether or not the address belongs to an owner.
void forgotPassword(ServerContext& context, const ApiRequest& request, ApiResponse& response) {
    const std::string email = readForgotPasswordRequest(jsonObjectBody(request));
    {
        // The inner block ends this handler's hold on the session before the mail thread is told.
        auto session = context.sessions.acquire();
        requestPasswordReset(*session, email, request.remoteAddress, context.passwordReset);
    }
    // Called for every address, since nothing here depends on whether an owner was found.
    context.background.mailQueued();
    answerJson(response, {{"message", "If the address belongs to an account owner, a reset "
                                      "email is on its way."}});
}

void resetPasswordRoute(ServerContext& context, const ApiRequest& request, ApiResponse& response) {
    const auto reset = readResetPasswordRequest(jsonObjectBody(request));
    auto session = context.sessions.acquire();
    // The request names no owner: the id comes from resetPassword, which is given the token.
    const std::string ownerId = resetPassword(*session, reset.token, reset.password,
                                              request.remoteAddress, context.passwordReset);
    AccessLog::ownerAuthenticated(ownerId);
    answerJson(response, {{"account_owner_uuid", ownerId}});
}

} // namespace

// GET and PUT share "/user/current": for a PUT the router passes over the GET entry and finds the
// next one, while a DELETE there gets 405.
void addUserRoutes(Router& router) {
    router.add("POST", "/user/login-test", loginTest);
    router.add("GET", "/user/current", currentUser);
    router.add("PUT", "/user/current", modifyCurrentUser);
    router.add("POST", "/user/forgot-password", forgotPassword);
    router.add("POST", "/user/reset-password", resetPasswordRoute);
}

} // namespace korrowin::server::http
