// SPDX-License-Identifier: GPL-3.0-or-later

#include "running_server.h"

#include <chrono>

using korrowin::server::http::ApiServer;
using korrowin::server::http::ServerConfig;

// Runs the server inside the test process and keeps its access log in a string buffer that can be
// read while the server writes to it. The constructor fixes the settings, binds, starts run() on a
// thread and returns only once the server says it is running. The destructor stops the server and
// joins the thread before the members go away.
RunningServer::RunningServer(const std::string& databaseUrl, const std::filesystem::path& folder,
                             ServerConfig overrides)
    : tlsFiles(folder / "tls")
    , outbox(folder / "outbox")
    , logStream(&logBuffer) {
    ServerConfig config = std::move(overrides);
    config.databaseUrl = databaseUrl;
    config.host = "127.0.0.1";
    // Port 0 asks for a free port; bind() returns the one taken.
    config.port = 0;
    if (!config.certificateFile) {
        config.certificateFile = tlsFiles.certificate;
        config.keyFile = tlsFiles.key;
    }
    config.outboxFolder = outbox;
    server = std::make_unique<ApiServer>(config, logStream);
    listeningPort = server->bind();
    thread = std::thread([this] { server->run(); });
    while (!server->isRunning()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

RunningServer::~RunningServer() {
    server->stop();
    thread.join();
}

std::string RunningServer::accessLog() const {
    return logBuffer.text();
}

std::string RunningServer::LockedStream::text() {
    const std::lock_guard lock(mutex);
    return str();
}

std::streamsize RunningServer::LockedStream::xsputn(const char* text, std::streamsize count) {
    const std::lock_guard lock(mutex);
    return std::stringbuf::xsputn(text, count);
}

RunningServer::LockedStream::int_type RunningServer::LockedStream::overflow(int_type c) {
    const std::lock_guard lock(mutex);
    return std::stringbuf::overflow(c);
}
