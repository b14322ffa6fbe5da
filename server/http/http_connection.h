// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/access_log.h"
#include "http/api_request.h"
#include "http/server_config.h"

#include <atomic>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <cstddef>
#include <functional>
#include <vector>

namespace korrowin::server::http {

// What every connection of one server shares.
struct ConnectionServices {
    const ServerConfig& config;
    // Peers whose connections open with a PROXY protocol header (config.trustedProxies).
    std::vector<boost::asio::ip::address> trustedProxies;
    AccessLog& log;
    boost::asio::thread_pool& workers;
    // Answers one whole request; runs on a worker thread, never on an I/O thread, since it may
    // wait for the database or hash a password.
    std::function<ApiResponse(ApiRequest&)> answer;
    std::atomic<std::size_t> openConnections = 0;
};

// Serves HTTP/1.1 on an accepted socket, over TLS when a context is given, until the client
// closes it, a deadline passes or a request breaks a limit. Returns at once: the connection
// lives on in its own asynchronous operations, so a slow client costs a socket and a timer.
// A trusted proxy's connection must open with a PROXY header, before TLS, within the time for
// the first request's headers; the client it names stands in for the proxy's address.
void serveConnection(boost::asio::ip::tcp::socket socket, ConnectionServices& services,
                     boost::asio::ssl::context* tls);

} // namespace korrowin::server::http
