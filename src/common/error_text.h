// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

// A failure the program reports with a message of its own, from whichever layer found it. Its
// text form is "Exception: " followed by the message; what() is the bare message.
class GeneralError : public std::runtime_error {
public:
    // `status`: the status of the server's answer when that answer is the failure.
    explicit GeneralError(const std::string& message, std::optional<int> status = std::nullopt);

    const std::optional<int>& status() const { return statusCode; }
    std::string text() const { return "Exception: " + std::string(what()); }

private:
    std::optional<int> statusCode;
};

// The text form of any caught error, as logs and user messages show it.
std::string errorText(const std::exception& error);
