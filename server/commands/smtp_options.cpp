// SPDX-License-Identifier: GPL-3.0-or-later

#include "smtp_options.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korrowin::server::commands {

using mail::SmtpRelaySettings;

namespace {
// One line; the line break an editor leaves at the end is not part of the password.
std::string passwordFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    // Opening a missing file sets the failure on the file stream. An empty file sets it on text
    // instead, so it passes and gives an empty password.
    if (!file) {
        throw std::invalid_argument("Cannot read the SMTP password file " + path);
    }
    std::string password = text.str();
    // Strips every trailing line break character: "abc\r\n" becomes "abc". Spaces are kept.
    while (!password.empty() && (password.back() == '\n' || password.back() == '\r')) {
        password.pop_back();
    }
    return password;
}

std::optional<std::string> relayPassword(const Options& options) {
    // The file wins over the environment variable when both are given.
    if (const auto file = options.get("smtp-password-file")) {
        return passwordFromFile(*file);
    }
    if (const char* variable = std::getenv("KORROWIN_SMTP_PASSWORD")) {
        return std::string(variable);
    }
    return std::nullopt;
}
} // namespace

std::optional<SmtpRelaySettings> smtpRelayOptions(const Options& options) {
    const auto url = options.get("smtp-url");
    if (!url) {
        // The environment variable alone is no error without a relay; it is simply not read.
        if (options.get("smtp-user") || options.get("smtp-password-file")) {
            throw std::invalid_argument("--smtp-user and --smtp-password-file need --smtp-url");
        }
        return std::nullopt;
    }
    SmtpRelaySettings settings{.url = *url, .username = options.getOr("smtp-user", "")};
    const auto password = relayPassword(options);
    // True when just one of the two is present. A user name without a password compares false with
    // true, and a password without a user name true with false; both are refused.
    if (settings.username.empty() != !password.has_value()) {
        throw std::invalid_argument("Give --smtp-user together with a password in "
                                    "--smtp-password-file or KORROWIN_SMTP_PASSWORD, or neither");
    }
    // Empty here means that neither was given, or that the given password is itself empty.
    settings.password = password.value_or("");
    return settings;
}

} // namespace korrowin::server::commands
