// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "tls_files.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

// The korrowin-server executable serving on a free port of 127.0.0.1; stops with SIGTERM.
class ServerProcess {
public:
    // The options follow the usual ones on the command line; the variables ("NAME=value") are
    // added to the test's environment.
    ServerProcess(const std::string& databaseUrl, const TlsFiles& tls,
                  const std::filesystem::path& outbox,
                  const std::vector<std::string>& moreOptions = {},
                  const std::vector<std::string>& moreVariables = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    int port = 0;

private:
    pid_t pid = 0;
    FILE* errors = nullptr;
};
