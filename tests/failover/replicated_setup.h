// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>
#include <vector>

// scripts/replicated-server's setup in a folder of its own: HAProxy on a free port of 127.0.0.1
// in front of two korrowin-server processes, over the primary db1 and its synchronous standby
// db2. Each step runs the script as an operator would; a step that fails throws. Everything is
// stopped and removed again at the end.
class ReplicatedSetup {
public:
    ReplicatedSetup();
    ~ReplicatedSetup();
    ReplicatedSetup(const ReplicatedSetup&) = delete;
    ReplicatedSetup& operator=(const ReplicatedSetup&) = delete;

    // HAProxy's port, where the devices connect, and the CA its certificate comes from.
    int port() const { return haproxyPort; }
    std::filesystem::path caCertificate() const { return folder / "tls" / "ca.pem"; }
    // A libpq connection string for the database "db1" or "db2" alone.
    std::string databaseUrl(const std::string& name) const;

    void killServer(int number);
    void startServer(int number);
    void killDatabase(const std::string& name);
    void freezeDatabase(const std::string& name);
    void thawDatabase(const std::string& name);
    void promote(const std::string& name);

private:
    void run(const std::vector<std::string>& arguments) const;

    std::filesystem::path folder;
    int haproxyPort = 0;
};
