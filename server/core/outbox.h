#pragma once

#include <filesystem>
#include <string>

struct MailMessage {
    std::string to;
    std::string subject;
    std::string body;
};

// Mail the server sends, written as one RFC 5322 file per message into a folder, from which a
// mail transfer agent (or a test) picks it up. A file appears complete or not at all.
class Outbox {
public:
    Outbox(std::filesystem::path folder, std::string sender);

    // Returns the path of the written file.
    std::filesystem::path send(const MailMessage& message) const;

    const std::filesystem::path& folder() const { return directory; }

private:
    std::filesystem::path directory;
    std::string sender;
};

// The text of the password reset mail.
MailMessage passwordResetMail(const std::string& to, const std::string& username,
                              const std::string& token);
