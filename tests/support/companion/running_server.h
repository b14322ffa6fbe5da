// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/api_server.h"
#include "tls_files.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

// The companion server running in the test process over real TLS on 127.0.0.1, on a free port,
// with its own outbox folder and its access log kept in memory. Its certificate is issued by the
// throwaway CA of tls() unless the overrides name one.
class RunningServer {
public:
    RunningServer(const std::string& databaseUrl, const std::filesystem::path& folder,
                  korrowin::server::http::ServerConfig overrides = {});
    ~RunningServer();

    int port() const { return listeningPort; }
    std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(listeningPort); }
    const TlsFiles& tls() const { return tlsFiles; }
    std::filesystem::path outboxFolder() const { return outbox; }
    std::string accessLog() const;

private:
    // Every write of the access log takes AccessLog's own lock; reads take it here.
    class LockedStream : public std::stringbuf {
    public:
        std::string text();

    protected:
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int_type overflow(int_type c) override;

    private:
        std::recursive_mutex mutex; // the base class calls overflow from xsputn
    };

    TlsFiles tlsFiles;
    std::filesystem::path outbox;
    mutable LockedStream logBuffer;
    std::ostream logStream;
    std::unique_ptr<korrowin::server::http::ApiServer> server;
    int listeningPort = 0;
    std::thread thread;
};
