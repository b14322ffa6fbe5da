// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/api_server.h"
#include "raw_connection.h"
#include "server_fixture.h"

#include <sstream>
#include <thread>

using korrowin::server::http::ApiServer;
using korrowin::server::http::ServerConfig;

// Without a certificate the server speaks plain HTTP, for a TLS-terminating proxy on the same
// machine, and only there; its limits hold the same.
TEST_F(ServerTest, PlainHttpIsServedOnLoopbackOnlyWithTheSameLimits) {
    const auto owner = addOwner();
    std::ostringstream log;
    ServerConfig plain;
    plain.databaseUrl = sharedDatabaseUrl();
    // Port 0 lets the system pick a free port, which bind() returns below.
    plain.port = 0;
    plain.host = "0.0.0.0";
    EXPECT_THROW(ApiServer(plain, log), std::invalid_argument);

    plain.host = "127.0.0.1";
    ApiServer server(plain, log);
    // Binding happens before the thread starts, so the port is known when the first client
    // connects.
    const int port = server.bind();
    std::thread serving([&] { server.run(); });
    const std::string credentials =
        "X-Account-Owner-Id: " + owner.id + "\r\nX-Password: " + owner.password + "\r\n";
    struct Case {
        const char* what;
        std::string headers;
        int status;
    };
    for (const auto& [what, headers, status] : std::vector<Case>{
             {"a request", credentials, 200},
             {"a field of 20 KiB",
              credentials + "X-Filler: " + std::string(20 * 1024, 'a') + "\r\n", 431},
         }) {
        RawConnection connection(port, RawConnection::Layer::tcpOnly);
        // "Connection: close" makes the server end the connection after its answer, so the read
        // below need not run into its ten seconds.
        connection.send("GET /user/current HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                        headers + "\r\n");
        const auto answer =
            parseAnswer(connection.readUntilClosed(std::chrono::seconds(10)).value_or(""));
        EXPECT_EQ(answer.status, status) << what << "\n" << answer.head;
    }
    // stop() has to come before join(), which waits for run() to return; destroying a thread that
    // was not joined would end the process.
    server.stop();
    serving.join();
}
