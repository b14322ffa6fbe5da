// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// A client of the companion server over TLS that trusts only the test's CA, as a device would
// call it: the owner headers on every call when credentials are set.
namespace httplib {
class SSLClient;
}

class ApiClient {
public:
    struct Answer {
        int status = 0;
        std::string body;
        nlohmann::json json() const { return nlohmann::json::parse(body); }
    };
    struct Credentials {
        std::string ownerId;
        std::string password;
    };

    ApiClient(int port, std::filesystem::path caCertificate,
              std::optional<Credentials> credentials = std::nullopt);

    Answer get(const std::string& target) const;
    Answer postText(const std::string& path, const std::string& body) const;
    Answer post(const std::string& path, const nlohmann::json& body) const;
    Answer put(const std::string& path, const nlohmann::json& body) const;
    Answer del(const std::string& path) const;

    // GET /sync or /sync?since=...; fails the test unless the answer is 200.
    nlohmann::json download(const std::optional<std::string>& since = std::nullopt) const;

private:
    std::unique_ptr<httplib::SSLClient> connect() const;

    int port;
    std::filesystem::path caCertificate;
    std::optional<Credentials> credentials;
};
