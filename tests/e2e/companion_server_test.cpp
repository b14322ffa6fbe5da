// SPDX-License-Identifier: GPL-3.0-or-later

#include "companion_server_test.h"

#include "core/auth/owners.h"
#include "core/db/session.h"
#include "services/store/local_db_service.h"
#include "services/sync/sync_service.h"

#include <QSslCertificate>

// Spins until the clock, cut to whole milliseconds, shows another value: called at 12.7 ms, it
// returns at about 13.
void waitForTheNextMillisecond() {
    const auto now = [] {
        return std::chrono::time_point_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now());
    };
    const auto start = now();
    while (now() == start) {
    }
}

// The server comes first because its certificate is needed for the TLS settings. Those are
// process-wide, so the old ones are kept for TearDown.
void CompanionServerTest::SetUp() {
    server = std::make_unique<RunningServer>(database().connectionString(), root / "server");
    savedTls = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = savedTls;
    trusting.addCaCertificates(QString::fromStdString(server->tls().caCertificate.string()),
                               QSsl::Pem);
    QSslConfiguration::setDefaultConfiguration(trusting);
    previousSink = setDevLogSink([](std::string_view) {});
}

// The database is closed and the server stopped before `root` is removed, since their files lie
// inside it.
void CompanionServerTest::TearDown() {
    LocalDbService::closeDatabaseForTesting();
    setDevLogSink(previousSink);
    QSslConfiguration::setDefaultConfiguration(savedTls);
    server.reset();
    std::filesystem::remove_all(root);
}

// Created on first use and shared by all tests of the process, which is why createOwner draws a
// random address for each owner.
TestDatabase& CompanionServerTest::database() {
    static TestDatabase shared;
    return shared;
}

std::string CompanionServerTest::createOwner(std::string& email) const {
    korrowin::server::db::Session session(database().connectionString());
    email = "owner-" + std::to_string(std::random_device{}()) + "@example.org";
    return korrowin::server::auth::createOwner(
        session, {.email = email, .username = "owner", .password = password});
}

// The store and sync services work on the device in use, so use() must come first.
void CompanionServerTest::sync(const Device& device) {
    device.use();
    finish(SyncService::fullSync());
}

std::map<std::string, Device::Register> CompanionServerTest::registersOf(const Device& device) {
    device.use();
    return device.registers();
}
