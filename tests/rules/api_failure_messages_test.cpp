// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/api_failure_messages.h"

#include <gtest/gtest.h>

namespace {

// Checks the sentence a user reads when a request to the server fails, for pairs of the flow that
// made it and the kind of failure. The kind picks one of the shared sentences below or the error's
// own text. The flow then frames it: unlocking shows a shared sentence bare, switching the owner
// adds that no local data was changed, and the details and reset flows put their own opening
// before it.
const std::string throttled = "Too many attempts. Try again later.";
const std::string serverFault = "The server had a problem. Try again later.";
// Expected for transport failures, whatever the error text says: a refused connection and a
// timeout read the same.
const std::string unreachable =
    "The server could not be reached. Check your connection and the server address in Settings.";
const std::string badAddress = "The server address in Settings is not a valid https:// address.";
// Stands for a declined request when unlocking or switching the owner. The details and reset flows
// show the server's own reason instead.
const std::string notAccepted =
    "The server did not accept the request. Check the server address in Settings.";
// Begins with a space because it is appended to a finished sentence. The owner switch leaves it
// out for a failure of the kind "other", whose message ends with the error text.
const std::string unchanged = " No local data was changed.";

// Only a refusal of the credentials blames them; the server's own reason and a failure on this
// device are told by their text where the flow has always shown it.
TEST(ApiFailureMessages, EachKindIsToldInTheWordsOfItsFlow) {
    struct Case {
        OwnerFlow flow;
        ApiFailureKind kind;
        // Reaches the message only for some pairs: "other", and in the details and reset flows
        // also a refused or declined request. Elsewhere it must not show through.
        std::string errorText;
        std::string message;
    };
    // One text under several kinds shows that the kind decides the message and not the wording of
    // the error.
    const std::string loginText = "Exception: Authentication failed";
    // Where the error text is shown, it is unaltered, with its "Exception: " and even raw JSON. A
    // server fault is different: its text may be a page of HTML, as in "Exception: <html>", so the
    // shared sentence replaces it. Throttling also replaces the server's words with the shared
    // ones.
    const Case cases[] = {
        {OwnerFlow::unlock, ApiFailureKind::refused, loginText, "Incorrect password."},
        {OwnerFlow::unlock, ApiFailureKind::throttled, loginText, throttled},
        {OwnerFlow::unlock, ApiFailureKind::declined, loginText, notAccepted},
        {OwnerFlow::unlock, ApiFailureKind::server, loginText, serverFault},
        {OwnerFlow::unlock, ApiFailureKind::transport, "Network error: refused", unreachable},
        {OwnerFlow::unlock, ApiFailureKind::serverAddress, "Exception: The server base URL",
         badAddress},
        {OwnerFlow::unlock, ApiFailureKind::other, "disk I/O error",
         "The password could not be checked: disk I/O error"},

        {OwnerFlow::ownerSwitch, ApiFailureKind::refused, loginText,
         "Account Owner could not be authenticated. No local data was changed."},
        {OwnerFlow::ownerSwitch, ApiFailureKind::throttled, loginText, throttled + unchanged},
        {OwnerFlow::ownerSwitch, ApiFailureKind::declined, loginText, notAccepted + unchanged},
        {OwnerFlow::ownerSwitch, ApiFailureKind::server, loginText, serverFault + unchanged},
        {OwnerFlow::ownerSwitch, ApiFailureKind::transport, "Timed out", unreachable + unchanged},
        {OwnerFlow::ownerSwitch, ApiFailureKind::serverAddress, "", badAddress + unchanged},
        {OwnerFlow::ownerSwitch, ApiFailureKind::other, "x",
         "The Account Owner could not be checked: x"},

        // The server's own reason is shown as it came, and so is a failure on this device.
        {OwnerFlow::detailsChange, ApiFailureKind::refused, "Exception: Invalid current password",
         "Failed updating account owner: Exception: Invalid current password"},
        {OwnerFlow::detailsChange, ApiFailureKind::declined, "Exception: Name taken",
         "Failed updating account owner: Exception: Name taken"},
        {OwnerFlow::detailsChange, ApiFailureKind::other, "database is locked",
         "Failed updating account owner: database is locked"},
        {OwnerFlow::detailsChange, ApiFailureKind::throttled,
         "Exception: Too many failed logins; try again later",
         "Failed updating account owner: " + throttled},
        {OwnerFlow::detailsChange, ApiFailureKind::server, "Exception: <html>",
         "Failed updating account owner: " + serverFault},
        {OwnerFlow::detailsChange, ApiFailureKind::transport, "Network error: x",
         "Failed updating account owner: " + unreachable},
        {OwnerFlow::detailsChange, ApiFailureKind::serverAddress, "Exception: The server base",
         "Failed updating account owner: " + badAddress},

        {OwnerFlow::passwordResetRequest, ApiFailureKind::declined, "Exception: No such user",
         "Password reset request failed: Exception: No such user"},
        {OwnerFlow::passwordResetRequest, ApiFailureKind::throttled, "Exception: slow down",
         "Password reset request failed: " + throttled},
        {OwnerFlow::passwordResetRequest, ApiFailureKind::transport,
         "Timed out: no complete answer from the server within 12 seconds",
         "Password reset request failed: " + unreachable},

        {OwnerFlow::passwordReset, ApiFailureKind::declined, R"(Exception: {"error":"expired"})",
         R"(Password reset failed: Exception: {"error":"expired"})"},
        {OwnerFlow::passwordReset, ApiFailureKind::server, "Exception: oops",
         "Password reset failed: " + serverFault},
        {OwnerFlow::passwordReset, ApiFailureKind::serverAddress, "Exception: The server base",
         "Password reset failed: " + badAddress},
    };
    for (const auto& c : cases) {
        // The cases have no names, so the expected message identifies the one that failed.
        EXPECT_EQ(ownerFlowFailureMessage(c.flow, c.kind, c.errorText), c.message) << c.message;
    }
}

} // namespace
