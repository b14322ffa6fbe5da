#include "core/outbox.h"

#include "core/sodium_init.h"

#include <chrono>
#include <fstream>
#include <sodium.h>
#include <stdexcept>

namespace {
// A header value with a line break would start another header.
std::string headerValue(const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos) {
        throw std::invalid_argument("A mail header value contains a line break");
    }
    return value;
}

std::string uniqueName() {
    requireSodium();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return std::to_string(micros) + "-" + std::to_string(randombytes_random());
}
} // namespace

Outbox::Outbox(std::filesystem::path folder, std::string sender)
    : directory(std::move(folder))
    , sender(std::move(sender)) {
    std::filesystem::create_directories(directory);
}

std::filesystem::path Outbox::send(const MailMessage& message) const {
    const std::string name = uniqueName();
    const auto partial = directory / (name + ".tmp");
    const auto complete = directory / (name + ".eml");
    {
        std::ofstream file(partial, std::ios::binary);
        file << "From: " << headerValue(sender) << "\r\n"
             << "To: " << headerValue(message.to) << "\r\n"
             << "Subject: " << headerValue(message.subject) << "\r\n"
             << "MIME-Version: 1.0\r\n"
             << "Content-Type: text/plain; charset=utf-8\r\n"
             << "\r\n"
             << message.body;
        if (!file.flush()) {
            throw std::runtime_error("The mail could not be written to the outbox");
        }
    }
    std::filesystem::permissions(partial, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_write);
    std::filesystem::rename(partial, complete);
    return complete;
}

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
