// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands.h"
#include "http/api_server.h"
#include "options.h"
#include "smtp_options.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <thread>

namespace korrowin::server::commands {

using http::ApiServer;
using http::ServerConfig;

// Turns the command line into a ServerConfig, then binds and runs the API server until it is
// stopped. Three parties take part: this thread sits in run(), a second thread waits for a stop
// signal and calls stop(), and the two meet again at the join before the server is destroyed.
int serveCommand(const std::vector<std::string>& arguments) {
    const Options options(arguments,
                          {"database", "listen", "port", "cert", "key", "outbox", "mail-from",
                           "smtp-url", "smtp-user", "smtp-password-file", "max-body-bytes",
                           "threads", "credential-key-file", "trusted-proxy"});
    ServerConfig config;
    config.databaseUrl = options.getOr("database", "");
    // The config's own default serves as the fallback, so defaults are defined in ServerConfig and
    // not repeated here.
    config.host = options.getOr("listen", config.host);
    config.port = static_cast<int>(options.number("port", config.port));
    if (const auto cert = options.get("cert")) {
        config.certificateFile = *cert;
    }
    if (const auto key = options.get("key")) {
        config.keyFile = *key;
    }
    config.trustedProxies = options.all("trusted-proxy");
    config.outboxFolder = options.getOr("outbox", config.outboxFolder.string());
    config.mailSender = options.getOr("mail-from", config.mailSender);
    config.smtpRelay = smtpRelayOptions(options);
    config.maxBodyBytes = static_cast<std::size_t>(
        options.number("max-body-bytes", static_cast<long>(config.maxBodyBytes)));
    config.threads =
        static_cast<std::size_t>(options.number("threads", static_cast<long>(config.threads)));
    if (const auto keyFile = options.get("credential-key-file")) {
        config.credentialKeyFile = *keyFile;
    }

    // Stop cleanly on SIGINT and SIGTERM: blocked in every thread, taken by one waiting thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the server and the waiting thread are created, since new threads inherit
    // this mask. A thread with the signals unblocked could receive SIGTERM and end the process by
    // its default action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ApiServer server(config, std::cout);
    // The port reported below is the one bind() returns, not the configured one.
    const int port = server.bind();
    std::cerr << "korrowin-server listening on " << (config.certificateFile ? "https" : "http")
              << "://" << config.host << ":" << port << std::endl;
    std::thread signalWaiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });
    server.run();
    // A stop that came from elsewhere still has to release the waiting thread.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    // The thread uses server and stopSignals by reference, so it must end before they go out of
    // scope. When the signal above is what woke it, stop() runs after run() has returned.
    signalWaiter.join();
    return 0;
}

} // namespace korrowin::server::commands
