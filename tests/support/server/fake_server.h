// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "test_certificate_authority.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// One request as the fake server received it.
struct RecordedRequest {
    std::string method;
    std::string target;                                       // path with query, exactly as sent
    std::vector<std::pair<std::string, std::string>> headers; // in the order sent
    std::string body;

    std::string path() const; // the target without its query
    // The first header of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    nlohmann::ordered_json jsonBody() const;
};

// How the fake server treats one request.
struct ScriptedAnswer {
    enum class Kind {
        answer,         // status, content type and body below
        neverAnswer,    // keeps the connection open without a byte until the server stops
        dropConnection, // closes the connection without answering
    };
    Kind kind = Kind::answer;
    int status = 200;
    std::string body;
    std::string contentType = "application/json"; // empty: no Content-Type header at all
    std::chrono::milliseconds delay{0};
    bool holdUntilReleased = false; // waits for FakeServer::releaseHeldRequests first

    static ScriptedAnswer json(const nlohmann::json& body, int status = 200);
    static ScriptedAnswer text(int status, std::string body,
                               std::string contentType = "text/plain");
    static ScriptedAnswer never();
    static ScriptedAnswer dropped();
};

class RecordingTlsServer;

// An HTTPS server on 127.0.0.1 for tests and benchmarks: it runs on its own threads, presents a
// certificate from its own throwaway CA, records every request and answers as the test scripts
// it. Each connection carries one request (the server answers "Connection: close").
class FakeServer {
public:
    using Script = std::function<ScriptedAnswer(const RecordedRequest&)>;

    // The certificate names the given hosts; another name makes the client's host check fail.
    explicit FakeServer(std::vector<std::string> certificateHostNames = {"127.0.0.1", "localhost"});
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    std::string baseUrl() const; // "https://127.0.0.1:<port>"
    int port() const { return listeningPort; }
    std::string caCertificatePem() const { return authority.certificatePem(); }

    // Decides the answer to every request; runs on a server thread, so it must not touch
    // anything the test's own thread uses without a lock. Until set, every request gets 404.
    void setScript(Script script);
    void answerAll(ScriptedAnswer answer);

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // Lets every request that is waiting for a release go on; later ones wait for the next.
    void releaseHeldRequests();

private:
    void handle(const RecordedRequest& request, int connectionSocket, int& status,
                std::string& body, std::string& contentType);
    // Waits until the predicate holds or the server stops; false when it stopped.
    template <typename Predicate>
    bool waitUnlessStopping(std::unique_lock<std::mutex>& lock, Predicate predicate,
                            std::optional<std::chrono::milliseconds> limit = std::nullopt);

    TestCertificateAuthority authority;
    std::unique_ptr<RecordingTlsServer> server;
    std::thread listenThread;
    int listeningPort = 0;

    mutable std::mutex mutex;
    std::condition_variable changed;
    Script script;
    std::vector<RecordedRequest> received;
    std::size_t releases = 0;
    bool stopping = false;

    friend class RecordingTlsServer;
};
