// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/mail/mail_message.h"

#include "core/common/sodium_init.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <sodium.h>
#include <stdexcept>

namespace korrowin::server::mail {

using common::requireSodium;

namespace {
// A header value with a line break would start another header.
std::string headerValue(const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw std::invalid_argument("A mail header value contains a line break");
    }
    return value;
}

// RFC 5322 names days and months in English whatever the locale.
std::string dateHeader() {
    static constexpr std::array<const char*, 7> days{"Sun", "Mon", "Tue", "Wed",
                                                     "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The time is taken in UTC, which the fixed +0000 below relies on. gmtime_r fills the caller's
    // own struct, so threads making mails at once do not share a buffer.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[40];
    // tm_wday counts from Sunday and tm_mon from January, both from 0, so they index the arrays
    // directly; tm_year counts from 1900. Time 0 gives "Thu, 01 Jan 1970 00:00:00 +0000", 31
    // characters.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[parts.tm_wday],
                  parts.tm_mday, months[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour,
                  parts.tm_min, parts.tm_sec);
    return text;
}

// Makes the id from 16 random bytes, so that no counter has to be shared between threads or
// processes.
std::string messageId(const std::string& sender) {
    requireSodium();
    std::array<unsigned char, 16> random{};
    randombytes_buf(random.data(), random.size());
    // Each byte becomes two hex digits, and sodium_bin2hex adds a closing null: 33 characters.
    std::array<char, 2 * 16 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), random.data(), random.size());
    const std::string domain = addressDomain(senderAddress(sender));
    return "<" + std::string(hex.data()) + "@" + (domain.empty() ? "localhost" : domain) + ">";
}
} // namespace

// The body is appended as it is, so it must already use CRLF; only the header values are checked.
std::string mailText(const MailMessage& message, const std::string& sender) {
    return "From: " + headerValue(sender) + "\r\n" + "To: " + headerValue(message.to) + "\r\n" +
           "Subject: " + headerValue(message.subject) + "\r\n" + "Date: " + dateHeader() + "\r\n" +
           "Message-ID: " + messageId(sender) + "\r\n" + "MIME-Version: 1.0\r\n" +
           "Content-Type: text/plain; charset=utf-8\r\n" + "\r\n" + message.body;
}

std::string senderAddress(const std::string& sender) {
    const auto open = sender.rfind('<');
    const auto close = sender.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return sender;
    }
    return sender.substr(open + 1, close - open - 1);
}

// Empty when there is no "@"; messageId relies on that to fall back to localhost.
std::string addressDomain(const std::string& address) {
    const auto at = address.rfind('@');
    return at == std::string::npos ? "" : address.substr(at + 1);
}

// The hour is fixed wording and has to be kept in step with the token's lifetime.
MailMessage passwordResetMail(const std::string& to, const std::string& username,
                              const std::string& token) {
    return {to, "Korrowin password reset",
            "Hello " + username +
                ",\r\n\r\nsomeone asked to reset the password of your Korrowin account owner.\r\n"
                "Enter this reset token in Korrowin within one hour:\r\n\r\n" +
                token +
                "\r\n\r\nIf you did not ask for it, ignore this mail; your password stays as "
                "it is.\r\n"};
}

} // namespace korrowin::server::mail
