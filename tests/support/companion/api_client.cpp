// SPDX-License-Identifier: GPL-3.0-or-later

#include "api_client.h"

#include <httplib.h>
#include <stdexcept>

namespace {
// Calls the companion server over HTTPS and turns what comes back into a status and a body. Each
// call opens its own connection through connect(), adds the credential headers when there are some
// and passes the result to answerOf. An HTTP error status goes back to the caller like a success;
// download() is the exception and throws unless the status is 200.
httplib::Headers headersFor(const std::optional<ApiClient::Credentials>& credentials) {
    httplib::Headers headers;
    if (credentials) {
        headers.emplace("X-Account-Owner-Id", credentials->ownerId);
        headers.emplace("X-Password", credentials->password);
    }
    return headers;
}

// With no HTTP answer at all, as after a refused connection or a failed handshake, this throws, so
// a status in an Answer did come from the server.
ApiClient::Answer answerOf(const httplib::Result& result) {
    if (!result) {
        throw std::runtime_error("No answer from the server: " +
                                 httplib::to_string(result.error()));
    }
    return {result->status, result->body};
}
} // namespace

ApiClient::ApiClient(int port, std::filesystem::path caCertificate,
                     std::optional<Credentials> credentials)
    : port(port)
    , caCertificate(std::move(caCertificate))
    , credentials(std::move(credentials)) {}

std::unique_ptr<httplib::SSLClient> ApiClient::connect() const {
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    client->set_ca_cert_path(caCertificate.c_str());
    client->enable_server_certificate_verification(true);
    client->set_read_timeout(std::chrono::seconds(60));
    return client;
}

ApiClient::Answer ApiClient::get(const std::string& target) const {
    return answerOf(connect()->Get(target.c_str(), headersFor(credentials)));
}

// The body goes out exactly as given under the JSON content type, so a test can also send text
// that does not parse.
ApiClient::Answer ApiClient::postText(const std::string& path, const std::string& body) const {
    return answerOf(
        connect()->Post(path.c_str(), headersFor(credentials), body, "application/json"));
}

ApiClient::Answer ApiClient::post(const std::string& path, const nlohmann::json& body) const {
    return postText(path, body.dump());
}

ApiClient::Answer ApiClient::put(const std::string& path, const nlohmann::json& body) const {
    return answerOf(
        connect()->Put(path.c_str(), headersFor(credentials), body.dump(), "application/json"));
}

ApiClient::Answer ApiClient::del(const std::string& path) const {
    return answerOf(connect()->Delete(path.c_str(), headersFor(credentials)));
}

nlohmann::json ApiClient::download(const std::optional<std::string>& since) const {
    // The value is put into the query as it stands, so it must already be fit for a URL: 5 gives
    // /sync?since=5.
    const Answer answer = get(since ? "/sync?since=" + *since : "/sync");
    if (answer.status != 200) {
        throw std::runtime_error("Download failed: " + std::to_string(answer.status) + " " +
                                 answer.body);
    }
    return answer.json();
}
