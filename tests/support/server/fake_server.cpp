// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int socketTimeoutSeconds = 5;

// What the handler needs of the connection it runs on: the bytes received so far (request line,
// headers and body, in the order sent) and the socket, to drop it.
struct ConnectionInProgress {
    const std::string* received = nullptr;
    int socket = -1;
};
// httplib runs a request's handler on the thread that reads the connection.
thread_local ConnectionInProgress currentConnection;

bool waitForSocket(int socket, short events) {
    pollfd descriptor{.fd = socket, .events = events, .revents = 0};
    // An error or hang-up also makes poll return a positive number, so the read or write that
    // follows is what reports it. A timeout after 5 seconds gives false.
    return ::poll(&descriptor, 1, socketTimeoutSeconds * 1000) > 0;
}

void readAddress(int socket, bool peer, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int result = peer ? ::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length)
                            : ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    // On failure, or for an address that is not IPv4, ip and port keep the values the caller gave
    // them.
    if (result != 0 || address.ss_family != AF_INET) {
        return;
    }
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(&address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text);
    ip = text;
    port = ntohs(ipv4->sin_port);
}

// A TLS stream that keeps a copy of every byte it reads: httplib keeps headers in a sorted map,
// and the tests need them in the order the client sent them.
class RecordingTlsStream final : public httplib::Stream {
public:
    // The stream owns none of these: process_and_close_socket frees the SSL object and the socket,
    // and the string must outlive the stream.
    RecordingTlsStream(SSL* ssl, int socket, std::string& received)
        : ssl(ssl)
        , socketDescriptor(socket)
        , received(received) {}

    bool is_readable() const override {
        // Decrypted bytes waiting inside OpenSSL do not show up in poll, so they are checked
        // first.
        return SSL_pending(ssl) > 0 || waitForSocket(socketDescriptor, POLLIN);
    }
    bool is_writable() const override { return waitForSocket(socketDescriptor, POLLOUT); }

    ssize_t read(char* destination, size_t size) override {
        // SSL_read takes an int, so the size is capped before the cast.
        const int count =
            SSL_read(ssl, destination, static_cast<int>(std::min<size_t>(size, 1 << 30)));
        if (count <= 0) {
            return -1;
        }
        // Copied before httplib gets to parse the bytes, so the header block is complete here by
        // the time a handler runs.
        received.append(destination, static_cast<size_t>(count));
        return count;
    }

    ssize_t write(const char* source, size_t size) override {
        size_t written = 0;
        // Sends everything or reports failure, in pieces of at most 1 MiB: 2.5 MiB goes out as 1,
        // 1 and 0.5.
        while (written < size) {
            const int chunk = static_cast<int>(std::min<size_t>(size - written, 1 << 20));
            const int count = SSL_write(ssl, source + written, chunk);
            if (count <= 0) {
                return -1;
            }
            written += static_cast<size_t>(count);
        }
        return static_cast<ssize_t>(written);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        readAddress(socketDescriptor, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        readAddress(socketDescriptor, false, ip, port);
    }
    socket_t socket() const override { return socketDescriptor; }

private:
    SSL* ssl;
    int socketDescriptor;
    std::string& received;
};

std::vector<std::pair<std::string, std::string>> headersInOrder(const std::string& received) {
    std::vector<std::pair<std::string, std::string>> headers;
    const auto end = received.find("\r\n\r\n");
    auto lineStart = received.find("\r\n");
    // Starts at the CRLF ending the request line and stops at the one that begins the blank line.
    // "GET / HTTP/1.1\r\nHost: a\r\n\r\n" gives the one pair Host and a; a request without headers
    // gives none, as both positions are then equal. Repeated names stay separate entries.
    while (lineStart != std::string::npos && lineStart < end) {
        lineStart += 2;
        const auto lineEnd = received.find("\r\n", lineStart);
        const std::string line = received.substr(lineStart, lineEnd - lineStart);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            const auto valueStart = line.find_first_not_of(' ', colon + 1);
            headers.emplace_back(line.substr(0, colon), valueStart == std::string::npos
                                                            ? std::string()
                                                            : line.substr(valueStart));
        }
        lineStart = lineEnd;
    }
    return headers;
}

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
    // This form of std::equal also compares the lengths. The casts matter because tolower is
    // undefined for negative char values.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}
} // namespace

// httplib's TLS server with its per-connection work replaced: one request per connection,
// read through the recording stream.
class RecordingTlsServer final : public httplib::SSLServer {
public:
    RecordingTlsServer(X509* certificate, EVP_PKEY* key)
        : httplib::SSLServer(certificate, key) {}

private:
    bool process_and_close_socket(socket_t socket) override {
        // A client that connects and then says nothing would otherwise keep this thread in
        // SSL_accept or SSL_read without end.
        const timeval timeout{.tv_sec = socketTimeoutSeconds, .tv_usec = 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        // Small writes go out at once instead of waiting for earlier ones to be acknowledged.
        const int noDelay = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        SSL* ssl = SSL_new(ssl_context());
        bool handled = false;
        if (ssl != nullptr && SSL_set_fd(ssl, socket) == 1 && SSL_accept(ssl) == 1) {
            std::string received;
            RecordingTlsStream stream(ssl, socket, received);
            // Must be set before process_request, which runs the handler, and cleared before
            // received goes out of scope, because it holds a pointer to that local string.
            currentConnection = {.received = &received, .socket = socket};
            bool connectionClosed = false;
            handled =
                process_request(stream, true, connectionClosed, [ssl](httplib::Request& request) {
                    request.ssl = ssl;
                    // Answers go out as scripted, never compressed: the
                    // library would pick brotli at its slowest setting.
                    request.headers.erase("Accept-Encoding");
                });
            currentConnection = {};
            SSL_shutdown(ssl);
        }
        // Reached after a failed handshake too; SSL_free accepts null and leaves the socket open
        // for the calls below.
        SSL_free(ssl);
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return handled;
    }
};

std::string RecordedRequest::path() const {
    // Without a question mark find gives npos and the whole target is returned; "/sync?since=5"
    // gives "/sync".
    return target.substr(0, target.find('?'));
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    // The headers are in the order sent, so the first of several with the same name wins.
    for (const auto& [headerName, value] : headers) {
        if (sameTextIgnoringCase(headerName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

nlohmann::ordered_json RecordedRequest::jsonBody() const {
    // Keeps the object keys in the order the client wrote them; a body that is not JSON throws.
    return nlohmann::ordered_json::parse(body);
}

ScriptedAnswer ScriptedAnswer::json(const nlohmann::json& body, int status) {
    return {.status = status, .body = body.dump()};
}

ScriptedAnswer ScriptedAnswer::text(int status, std::string body, std::string contentType) {
    return {.status = status, .body = std::move(body), .contentType = std::move(contentType)};
}

ScriptedAnswer ScriptedAnswer::never() {
    ScriptedAnswer answer;
    answer.kind = Kind::neverAnswer;
    return answer;
}

ScriptedAnswer ScriptedAnswer::dropped() {
    ScriptedAnswer answer;
    answer.kind = Kind::dropConnection;
    return answer;
}

FakeServer::FakeServer(std::vector<std::string> certificateHostNames) {
    const TlsIdentity identity = authority.issueServerCertificate(certificateHostNames);
    server = std::make_unique<RecordingTlsServer>(identity.certificate.get(), identity.key.get());
    if (!server->is_valid()) {
        throw std::runtime_error("Fake server: TLS setup failed");
    }
    // httplib calls this on the thread that reads the connection, which is why the thread-local
    // currentConnection belongs to this very request.
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        RecordedRequest recorded{
            .method = request.method,
            .target = request.target,
            .headers = headersInOrder(*currentConnection.received),
            .body = request.body,
        };
        std::string contentType;
        handle(recorded, currentConnection.socket, response.status, response.body, contentType);
        // An empty content type sends no such header from here.
        if (!contentType.empty()) {
            response.set_header("Content-Type", contentType);
        }
    };
    // The pattern matches every path, so a request to an unexpected address is recorded too, not
    // turned away by httplib's routing.
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);

    // Binding before the thread starts means the port is known, and a failure can be thrown, on
    // the constructing thread.
    listeningPort = server->bind_to_any_port("127.0.0.1");
    if (listeningPort <= 0) {
        throw std::runtime_error("Fake server: no free port on 127.0.0.1");
    }
    listenThread = std::thread([this] { server->listen_after_bind(); });
    // Once the constructor returns, a test can connect, and the destructor's stop() finds a server
    // that is really listening.
    while (!server->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FakeServer::~FakeServer() {
    {
        // The flag goes first, to wake the handlers that are holding a request. httplib waits for
        // its worker threads before listening ends, so a handler still asleep would keep the join
        // from returning.
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    server->stop();
    listenThread.join();
}

std::string FakeServer::baseUrl() const {
    return "https://127.0.0.1:" + std::to_string(listeningPort);
}

void FakeServer::setScript(Script newScript) {
    std::lock_guard lock(mutex);
    script = std::move(newScript);
}

void FakeServer::answerAll(ScriptedAnswer answer) {
    // The lambda keeps its own copy and returns a new one per request, so handle() can move the
    // body out without emptying later answers.
    setScript([answer](const RecordedRequest&) { return answer; });
}

std::vector<RecordedRequest> FakeServer::requests() const {
    // The caller gets a copy, which stays as it is while further requests arrive.
    std::lock_guard lock(mutex);
    return received;
}

std::size_t FakeServer::requestCount() const {
    std::lock_guard lock(mutex);
    return received.size();
}

void FakeServer::releaseHeldRequests() {
    {
        std::lock_guard lock(mutex);
        // A counter rather than a flag: this frees the requests waiting now, while one that starts
        // waiting later needs another call.
        ++releases;
    }
    changed.notify_all();
}

template <typename Predicate>
bool FakeServer::waitUnlessStopping(std::unique_lock<std::mutex>& lock, Predicate predicate,
                                    std::optional<std::chrono::milliseconds> limit) {
    // Running out of the limit is not a failure: the result is false only when the server is
    // stopping. The mutex is given up during the wait, so other connections go on, and is held
    // again on return.
    const auto done = [&] { return stopping || predicate(); };
    if (limit) {
        changed.wait_for(lock, *limit, done);
    } else {
        changed.wait(lock, done);
    }
    return !stopping;
}

void FakeServer::handle(const RecordedRequest& request, int connectionSocket, int& status,
                        std::string& body, std::string& contentType) {
    std::unique_lock lock(mutex);
    // Recorded before the script is asked, so a request that is then held, dropped or never
    // answered is still in requests().
    received.push_back(request);
    // The script runs from a copy and without the mutex, so it may call requests() or setScript()
    // itself; with the lock held that would deadlock.
    const Script currentScript = script;
    lock.unlock();
    ScriptedAnswer answer = currentScript
                                ? currentScript(request)
                                : ScriptedAnswer::text(404, "No answer scripted for this test");
    lock.lock();

    // Read after the script has run, so earlier releases do not count. If it is 2 here, the
    // request waits until releaseHeldRequests makes it 3.
    const std::size_t releasesSeen = releases;
    bool running = true;
    if (answer.holdUntilReleased) {
        running = waitUnlessStopping(lock, [&] { return releases != releasesSeen; });
    }
    if (running && answer.delay.count() > 0) {
        // The predicate is never true, so the full delay passes unless the server stops. It starts
        // after any hold has ended.
        running = waitUnlessStopping(
            lock, [] { return false; }, answer.delay);
    }
    if (running && answer.kind == ScriptedAnswer::Kind::neverAnswer) {
        // With neither a limit nor a condition, only the destructor ends this wait, and running is
        // false afterwards.
        running = waitUnlessStopping(lock, [] { return false; });
    }
    // Covers the scripted drop as well as any wait cut short by the destructor. The output
    // parameters stay untouched, since nothing can be sent any more.
    if (!running || answer.kind != ScriptedAnswer::Kind::answer) {
        // Closing both directions ends the connection before a single byte of an answer.
        ::shutdown(connectionSocket, SHUT_RDWR);
        return;
    }
    status = answer.status;
    body = std::move(answer.body);
    contentType = std::move(answer.contentType);
}
