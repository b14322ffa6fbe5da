// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/api_server.h"

#include "core/loopback_host.h"
#include "core/migrations.h"
#include "http/sync_routes.h"
#include "http/user_routes.h"

#include <stdexcept>

namespace {
std::unique_ptr<httplib::Server> makeServer(const ServerConfig& config) {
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
        return std::make_unique<httplib::Server>();
    }
    auto server = std::make_unique<httplib::SSLServer>(config.certificateFile->c_str(),
                                                       config.keyFile->c_str());
    if (!server->is_valid()) {
        throw std::invalid_argument("The certificate or key file cannot be used");
    }
    return server;
}

const char* reasonFor(int status) {
    switch (status) {
    case 404:
        return "No such endpoint";
    case 405:
        return "Method not allowed";
    case 413:
        return "The request body is too large";
    case 414:
        return "The request address is too long";
    default:
        return "The request could not be handled";
    }
}
} // namespace

ApiServer::ApiServer(const ServerConfig& config, std::ostream& accessLog)
    : config(config)
    , log(accessLog)
    , context(config, log)
    , server(makeServer(config)) {
    {
        auto session = context.sessions.acquire();
        applyMigrations(session->connection());
    }
    server->new_task_queue = [threads = config.threads] {
        return new httplib::ThreadPool(threads);
    };
    server->set_payload_max_length(config.maxBodyBytes);
    server->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        AccessLog::requestStarted();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server->set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) {
            response.set_content(reasonFor(response.status), "text/plain; charset=utf-8");
        }
    });
    server->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        log.write(request, response);
    });
    addUserRoutes(*server, context);
    addSyncRoutes(*server, context);
}

ApiServer::~ApiServer() {
    stop();
}

int ApiServer::bind() {
    if (config.port == 0) {
        const int port = server->bind_to_any_port(config.host);
        if (port < 0) {
            throw std::runtime_error("Cannot listen on " + config.host);
        }
        return port;
    }
    if (!server->bind_to_port(config.host, config.port)) {
        throw std::runtime_error("Cannot listen on " + config.host + ":" +
                                 std::to_string(config.port));
    }
    return config.port;
}

void ApiServer::run() {
    server->listen_after_bind();
}

bool ApiServer::isRunning() const {
    return server->is_running();
}

void ApiServer::stop() {
    server->stop();
}
