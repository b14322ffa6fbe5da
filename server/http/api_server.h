// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/server_config.h"

#include <iosfwd>
#include <memory>

namespace korrowin::server::http {

// The HTTPS server: the program's API, one access log line per request. Its HTTP layer bounds
// what each connection may send and how long it may take (server_config.h) and answers many
// connections on a few I/O threads, while the requests' own work runs on a pool of worker
// threads. Keeps nothing about a client between requests, so any number of processes can serve
// one database.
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
    // True from the start of run(); a stop() before run() makes run() return at once.
    bool isRunning() const;
    // May be called from any thread.
    void stop();

private:
    class Listener;
    std::unique_ptr<Listener> listener;
};

} // namespace korrowin::server::http
