// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/access_log.h"
#include "http/server_config.h"
#include "http/server_context.h"

#include <httplib.h>
#include <iosfwd>
#include <memory>

// The HTTPS server: the program's API on cpp-httplib, one access log line per request.
// Keeps nothing about a client between requests, so any number of processes can serve one
// database.
class ApiServer {
public:
    // Checks the configuration (plain HTTP only on loopback; certificate and key readable) and
    // brings the schema up to date before anything listens.
    ApiServer(const ServerConfig& config, std::ostream& accessLog);
    ~ApiServer();
    ApiServer(const ApiServer&) = delete;
    ApiServer& operator=(const ApiServer&) = delete;

    // Binds the address; returns the port (useful with port 0).
    int bind();
    // Serves until stop(); blocks the calling thread.
    void run();
    // A stop() before the server runs is lost: callers that may stop at once wait for this.
    bool isRunning() const;
    void stop();

private:
    ServerConfig config;
    AccessLog log;
    ServerContext context;
    std::unique_ptr<httplib::Server> server;
};
