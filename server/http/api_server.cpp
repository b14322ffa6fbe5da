// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/api_server.h"

#include "core/common/loopback_host.h"
#include "core/db/migrations.h"
#include "http/access_log.h"
#include "http/answer_compression.h"
#include "http/http_connection.h"
#include "http/refusal_reasons.h"
#include "http/router.h"
#include "http/server_context.h"
#include "http/sync_routes.h"
#include "http/tls_context.h"
#include "http/user_routes.h"

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korrowin::server::http {

using common::isLoopbackHost;
using db::applyMigrations;

namespace {
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Reading, writing and TLS for every connection. The requests' own work runs on the worker
// threads, so two keep the handshakes of many clients going on a small machine.
constexpr std::size_t ioThreads = 2;
// When the process is out of file descriptors, accepting waits this long before trying again.
constexpr auto acceptRetryDelay = std::chrono::milliseconds(100);

// Runs the HTTP server: listens on one address, hands accepted sockets to connection objects and
// answers their requests through the router. Construction checks the configuration, migrates the
// database and registers the routes; bind() must come before run(), which accepts clients until
// stop(). I/O threads handle the sockets, while the answer callback runs on a worker thread, where
// it finds the route, runs it, collects the owner's name and compresses the body. Teardown stops
// the I/O first and then waits for the workers.
std::optional<asio::ssl::context> tlsContextFor(const ServerConfig& config) {
    if (config.certificateFile.has_value() != config.keyFile.has_value()) {
        throw std::invalid_argument("Give both the certificate and the key file, or neither");
    }
    if (!config.certificateFile) {
        if (!isLoopbackHost(config.host)) {
            throw std::invalid_argument(
                "Plain HTTP is served only on a loopback address (behind a TLS-terminating "
                "proxy); give a certificate and key to listen on " +
                config.host);
        }
        // No context means plain HTTP: accept() then passes a null pointer to serveConnection.
        return std::nullopt;
    }
    return makeTlsContext(*config.certificateFile, *config.keyFile);
}

// Addresses only: a name would be trusted for whatever it resolves to next.
std::vector<asio::ip::address> trustedProxyAddresses(const ServerConfig& config) {
    std::vector<asio::ip::address> addresses;
    for (const auto& text : config.trustedProxies) {
        boost::system::error_code invalid;
        addresses.push_back(asio::ip::make_address(text, invalid));
        if (invalid) {
            throw std::invalid_argument("A trusted proxy must be an IP address: " + text);
        }
    }
    return addresses;
}
} // namespace

class ApiServer::Listener {
public:
    // Members are built in the order they are declared, so the services take a reference to the
    // worker pool before it exists. That holds because nothing posts to the pool until run()
    // accepts a connection.
    Listener(const ServerConfig& config, std::ostream& accessLog)
        : config(config)
        , log(accessLog)
        , context(config, log)
        , tls(tlsContextFor(config))
        , services{.config = this->config,
                   .trustedProxies = trustedProxyAddresses(config),
                   .log = log,
                   .workers = workers,
                   .answer = [this](ApiRequest& request) { return answer(request); }}
        , acceptor(io)
        , acceptRetry(io)
        , workers(config.threads) {
        auto session = context.sessions.acquire();
        // An exception here or in the checks above leaves the constructor, so no server exists
        // that could listen on an outdated schema.
        applyMigrations(session->connection());
        addUserRoutes(router);
        addSyncRoutes(router);
    }

    ~Listener() {
        io.stop();
        // Requests not yet started are dropped; those on a worker finish before anything they
        // use goes away.
        workers.stop();
        workers.join();
    }

    // Takes the first address the host resolves to. With port 0 the system picks a free port,
    // which is why the result is read back from the socket and the error text leaves the port out.
    int bind() {
        const std::string where =
            config.port == 0 ? config.host : config.host + ":" + std::to_string(config.port);
        try {
            tcp::resolver resolver(io);
            const tcp::endpoint endpoint =
                resolver.resolve(config.host, std::to_string(config.port), tcp::resolver::passive)
                    .begin()
                    ->endpoint();
            acceptor.open(endpoint.protocol());
            // Must be set before bind(), so that a restarted server can take its port again while
            // old connections still linger in the system.
            acceptor.set_option(asio::socket_base::reuse_address(true));
            acceptor.bind(endpoint);
            acceptor.listen(asio::socket_base::max_listen_connections);
            return acceptor.local_endpoint().port();
        } catch (const boost::system::system_error&) {
            throw std::runtime_error("Cannot listen on " + where);
        }
    }

    void run() {
        running = true;
        // Queued before any thread enters io.run(), which would return at once if it had no work.
        accept();
        std::vector<std::thread> more;
        // Counts from 1 because the calling thread is an I/O thread too: with ioThreads at 2, one
        // more is started.
        for (std::size_t i = 1; i < ioThreads; ++i) {
            more.emplace_back([this] { io.run(); });
        }
        io.run();
        for (auto& thread : more) {
            thread.join();
        }
        boost::system::error_code ignored;
        // Closed only after the other I/O threads have joined, so no handler is using the acceptor
        // at the same time.
        acceptor.close(ignored);
        running = false;
    }

    bool isRunning() const { return running; }
    void stop() { io.stop(); }

private:
    // Keeps one accept pending at a time; its handler starts the next. Each new socket gets its
    // own strand, so the handlers of one connection never overlap although several threads run the
    // I/O context.
    void accept() {
        acceptor.async_accept(
            asio::make_strand(io), [this](boost::system::error_code error, tcp::socket socket) {
                if (error == asio::error::operation_aborted) {
                    return;
                }
                if (error) {
                    // Accepting again at once would most likely fail the same way and keep the
                    // thread spinning.
                    acceptRetry.expires_after(acceptRetryDelay);
                    acceptRetry.async_wait([this](boost::system::error_code) { accept(); });
                    return;
                }
                // At the limit the socket is not handed on, so it closes when this handler ends
                // and the client gets no HTTP answer. The count falls again when a connection
                // object is destroyed.
                if (services.openConnections < config.maxConnections) {
                    serveConnection(std::move(socket), services, tls ? &*tls : nullptr);
                }
                accept();
            });
    }

    // On a worker thread.
    ApiResponse answer(ApiRequest& request) {
        ApiResponse response;
        const auto match = router.find(request.method, request.path);
        if (match.route == nullptr) {
            // Without a route the refusal is the status itself; this answer goes out uncompressed
            // and without an owner.
            answerText(response, match.refusal, refusalReason(match.refusal));
            return response;
        }
        request.pathParameter = match.parameter;
        // Clears any name an earlier request left on this worker thread, so that a request which
        // authenticates nobody is not logged under it.
        AccessLog::takeAuthenticatedOwner();
        respond(response, [&] { match.route(context, request, response); });
        // Has to run on the thread that ran the route, since the name is kept per thread.
        response.ownerId = AccessLog::takeAuthenticatedOwner();
        compressForClient(request, response);
        return response;
    }

    // A copy, so the caller's configuration need not outlive the server.
    ServerConfig config;
    AccessLog log;
    ServerContext context;
    Router router;
    // Before the I/O context, whose pending handlers hold the connections that use it.
    std::optional<asio::ssl::context> tls;
    ConnectionServices services;
    asio::io_context io;
    tcp::acceptor acceptor;
    asio::steady_timer acceptRetry;
    // Last: its queued requests hold connections, which need the I/O context and the services.
    asio::thread_pool workers;
    // Atomic because isRunning() may be asked from another thread while run() blocks its own.
    std::atomic<bool> running = false;
};

ApiServer::ApiServer(const ServerConfig& config, std::ostream& accessLog)
    : listener(std::make_unique<Listener>(config, accessLog)) {}

// Defaulted here rather than in the header, because unique_ptr can delete a Listener only where
// its full definition is known.
ApiServer::~ApiServer() = default;

int ApiServer::bind() {
    return listener->bind();
}

void ApiServer::run() {
    listener->run();
}

bool ApiServer::isRunning() const {
    return listener->isRunning();
}

// Only stops the I/O context and returns without waiting; the thread inside run() does the rest.
// Called before run(), it leaves the context stopped, so run() ends at once.
void ApiServer::stop() {
    listener->stop();
}

} // namespace korrowin::server::http
