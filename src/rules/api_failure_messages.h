// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

// What went wrong when the program asked the server, in the terms the user is told.
enum class ApiFailureKind {
    refused,       // the server answered that the credentials are wrong (401, 403)
    throttled,     // the server answered that there were too many attempts (429)
    declined,      // the server refused the request for a reason of its own (another 3xx or 4xx)
    server,        // the server failed (5xx), or its answer cannot be read
    transport,     // no complete answer: no connection, a TLS failure, a drop, a time-out
    serverAddress, // the stored server address is not an https:// origin; nothing was sent
    other,         // not the server's doing, such as a failed write on this device
};

// The owner flows that ask the server, each with its own wording around a failure.
enum class OwnerFlow {
    unlock,               // the lock screen asking the server about a password
    ownerSwitch,          // the login test before switching to another owner
    detailsChange,        // changing the owner's user name, e-mail address or password
    passwordResetRequest, // asking for the reset e-mail
    passwordReset,        // setting the new password with the token
};

inline constexpr std::string_view incorrectPasswordMessage = "Incorrect password.";

// The message shown when a flow's request failed. `errorText` is the failure's text form; it is
// shown only where it carries the server's own reason or a failure on this device, never for a
// throttled, failed or unreachable server, whose texts would only confuse.
std::string ownerFlowFailureMessage(OwnerFlow flow, ApiFailureKind kind,
                                    const std::string& errorText);
