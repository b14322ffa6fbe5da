// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/dev_log.h"
#include "device.h"
#include "running_server.h"
#include "sync_fixture.h"
#include "test_database.h"

#include <QSslConfiguration>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <string>

template <typename T> T finish(QCoro::Task<T> task) {
    return RunningTask<T>(std::move(task)).result(std::chrono::seconds(60));
}

// Edits by hand are moments apart; two made within one millisecond on two devices are
// simultaneous, and either may win.
void waitForTheNextMillisecond();

// The real server over TLS on a throwaway database, trusted by the program's sync layer, for
// devices (device.h) whose folders lie in `root`.
class CompanionServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static TestDatabase& database();

    // A new account owner on the server; its e-mail address goes to `email`.
    std::string createOwner(std::string& email) const;
    void sync(const Device& device);
    std::map<std::string, Device::Register> registersOf(const Device& device);

    // Made before the devices, whose folders lie inside it.
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("korrowin-e2e-" + std::to_string(std::random_device{}()));
    std::unique_ptr<RunningServer> server;
    QSslConfiguration savedTls;
    DevLogSink previousSink;
    const std::string password = "device password";
};
