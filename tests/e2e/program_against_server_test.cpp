// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/dev_log.h"
#include "core/auth/owners.h"
#include "core/db/session.h"
#include "device.h"
#include "running_server.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_service.h"
#include "services/sync/sync_service.h"
#include "sync_fixture.h"
#include "test_database.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTest>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <pqxx/pqxx>
#include <random>
#include <regex>
#include <sstream>

using korrowin::server::auth::createOwner;
using korrowin::server::db::Session;

namespace {
template <typename T> T finish(QCoro::Task<T> task) {
    return RunningTask<T>(std::move(task)).result(std::chrono::seconds(60));
}
} // namespace

// The program's real store and sync layer on two devices against the real server over TLS.
class ProgramAgainstServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RunningServer>(database().connectionString(), root / "server");
        savedTls = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = savedTls;
        trusting.addCaCertificates(QString::fromStdString(server->tls().caCertificate.string()),
                                   QSsl::Pem);
        QSslConfiguration::setDefaultConfiguration(trusting);
        Session session(database().connectionString());
        email = "owner-" + std::to_string(std::random_device{}()) + "@example.org";
        ownerId = createOwner(session, {.email = email, .username = "owner", .password = password});
        previousSink = setDevLogSink([](std::string_view) {});
        deviceA.use();
        deviceA.pointAt(server->baseUrl());
        deviceA.signIn(ownerId, password);
        deviceB.use();
        deviceB.pointAt(server->baseUrl());
    }

    void TearDown() override {
        LocalDbService::closeDatabaseForTesting();
        setDevLogSink(previousSink);
        QSslConfiguration::setDefaultConfiguration(savedTls);
        server.reset();
        std::filesystem::remove_all(root);
    }

    static TestDatabase& database() {
        static TestDatabase shared;
        return shared;
    }

    void sync(const Device& device) {
        device.use();
        finish(SyncService::fullSync());
    }

    // Device B takes over the owner as the owner switch does: login test, clear, store, sync.
    void switchBToOwner() {
        deviceB.use();
        const auto login = finish(ApiService::loginTest(email, password));
        ASSERT_EQ(login["id"], ownerId);
        LocalDbService::clearDataForAccountOwnerSwitch();
        deviceB.signIn(login["id"].get<std::string>(), password);
        finish(SyncService::fullSync());
    }

    std::map<std::string, Device::Register> registersOf(const Device& device) {
        device.use();
        return device.registers();
    }

    // Made before the devices, whose folders lie inside it.
    std::filesystem::path root = std::filesystem::temp_directory_path() /
                                 ("korrowin-e2e-" + std::to_string(std::random_device{}()));
    std::unique_ptr<RunningServer> server;
    QSslConfiguration savedTls;
    DevLogSink previousSink;
    std::string email;
    std::string ownerId;
    const std::string password = "device password";
    Device deviceA{root / "a"};
    Device deviceB{root / "b"};
};

TEST_F(ProgramAgainstServerTest, TwoDevicesEndEqualToTheServer) {
    deviceA.use();
    const auto checking = deviceA.addAccount("Checking");
    const auto savings = deviceA.addAccount("Savings");
    const auto rent = deviceA.addRow(checking, "2024-04-01", -120000, "Rent");
    deviceA.addRow(checking, "2024-04-01", 250000, "Salary");
    deviceA.addTransfer(checking, savings, "2024-04-02", -50000);
    for (int i = 0; i < 60; ++i) { // more than one batch of 50
        deviceA.addRow(savings, "2024-04-" + std::to_string(10 + i % 10), 100 + i, "Interest");
    }
    sync(deviceA);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);

    switchBToOwner();
    EXPECT_EQ(registersOf(deviceB), registersOf(deviceA));
    EXPECT_EQ(registersOf(deviceA)["Checking"].balance, 80000);

    // Each edits a different row, then both sync twice.
    deviceA.use();
    deviceA.editRow(rent, "Rent (April)", -125000);
    deviceB.use();
    const auto groceries = deviceB.addRow(checking, "2024-04-03", -4550, "Groceries");
    for (int round = 0; round < 2; ++round) {
        sync(deviceA);
        sync(deviceB);
    }
    const auto a = registersOf(deviceA);
    EXPECT_EQ(a, registersOf(deviceB));
    EXPECT_EQ(a.at("Checking").balance, 250000 - 125000 - 50000 - 4550);
    EXPECT_EQ(a.at("Savings").balance, 50000 + 60 * 100 + 59 * 60 / 2);

    // The server's own answer agrees with both devices.
    deviceA.use();
    const auto download = finish(ApiService::getSyncData(std::nullopt));
    std::size_t live = 0;
    for (const auto& record : download["transactions"]) {
        live += record["is_deleted"] == false ? 1 : 0;
        if (record["id"] == groceries) {
            EXPECT_EQ(record["balance"], 250000 - 125000 - 50000 - 4550);
        }
    }
    EXPECT_EQ(live, a.at("Checking").lines.size() + a.at("Savings").lines.size());
}

// An edit of an old row moves the balance of every later row. The server recalculates them but
// does not send them: each device recalculates its own from the rows it downloads.
TEST_F(ProgramAgainstServerTest, AnEditOfAnOldRowDownloadsOnlyThatRowAndBalancesStillAgree) {
    deviceA.use();
    const auto checking = deviceA.addAccount("Checking");
    const auto first = deviceA.addRow(checking, "2024-01-01", 100000, "Opening");
    for (int day = 2; day <= 28; ++day) {
        const auto date = "2024-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day);
        deviceA.addRow(checking, date, -(100 + day), "Row");
    }
    sync(deviceA);
    switchBToOwner();

    deviceA.use();
    deviceA.editRow(first, "Opening (corrected)", 90000);
    sync(deviceA);
    deviceB.use();
    const auto downloaded = finish(SyncService::fullSync());
    EXPECT_LE((*downloaded)["transactions"].size(), 5u);

    const auto b = registersOf(deviceB);
    EXPECT_EQ(b, registersOf(deviceA));
    deviceB.use();
    const auto server = finish(ApiService::getSyncData(std::nullopt));
    for (const auto& line : b.at("Checking").lines) {
        const auto record =
            std::find_if(server["transactions"].begin(), server["transactions"].end(),
                         [&](const auto& candidate) { return candidate["id"] == line.id; });
        ASSERT_NE(record, server["transactions"].end()) << line.id;
        EXPECT_EQ((*record)["balance"], line.balance) << line.id;
    }
    EXPECT_EQ(b.at("Checking").balance, 90000 - (2 + 28) * 27 / 2 - 100 * 27);
}

// The upload is held at the server (the owner's row is locked by the test) while the user edits
// the row being uploaded; the edit must reach the server with the next sync.
TEST_F(ProgramAgainstServerTest, AnEditMadeWhileItsUploadIsInFlightSurvives) {
    deviceA.use();
    const auto account = deviceA.addAccount("Checking");
    sync(deviceA);
    const auto row = deviceA.addRow(account, "2024-05-01", -1000, "Coffee");

    pqxx::connection blocker(database().connectionString());
    auto hold = std::make_unique<pqxx::work>(blocker);
    hold->exec_params("SELECT 1 FROM owners WHERE id = $1 FOR UPDATE", ownerId);
    RunningTask<SyncAnswer> upload(SyncService::fullSync());
    pqxx::connection watcher(database().connectionString());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return pqxx::nontransaction(watcher)
                       .exec1("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = "
                              "'Lock' AND datname = current_database()")[0]
                       .as<int>() > 0;
        },
        20000));
    deviceA.editRow(row, "Coffee and cake", -1750);
    hold->commit();
    hold.reset();
    upload.result(std::chrono::seconds(60));

    EXPECT_EQ(LocalDbService::pendingSyncCount(), 1);
    sync(deviceA);
    EXPECT_EQ(LocalDbService::pendingSyncCount(), 0);
    switchBToOwner();
    const auto lines = registersOf(deviceB).at("Checking").lines;
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].payee, "Coffee and cake");
    EXPECT_EQ(lines[0].amount, -1750);
    EXPECT_EQ(registersOf(deviceB), registersOf(deviceA));
}

TEST_F(ProgramAgainstServerTest, OwnerDetailsAndPasswordRecoveryWork) {
    deviceA.use();
    finish(ApiService::modifyCurrentUser(password, "renamed@example.org", std::nullopt, "renamed"));
    const auto current = finish(ApiService::getCurrentUser());
    EXPECT_EQ(current["username"], "renamed");
    EXPECT_EQ(current["email"], "renamed@example.org");

    finish(ApiService::requestPasswordReset("renamed@example.org"));
    // The server sends the mail after it answered.
    std::string mail;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            if (!std::filesystem::exists(server->outboxFolder())) {
                return false;
            }
            for (const auto& entry : std::filesystem::directory_iterator(server->outboxFolder())) {
                if (entry.path().extension() == ".eml") {
                    std::ifstream file(entry.path());
                    mail.assign(std::istreambuf_iterator<char>(file), {});
                }
            }
            return !mail.empty();
        },
        20000));
    std::smatch token;
    ASSERT_TRUE(std::regex_search(mail, token, std::regex(R"([0-9a-f-]{36}\.[0-9a-f]{64})")));
    const auto answer = finish(ApiService::resetPassword("recovered", token.str()));
    EXPECT_EQ(answer["account_owner_uuid"], ownerId);

    EXPECT_THROW(finish(ApiService::getCurrentUser()), std::exception);
    LocalDbService::setAppState("user_password", "recovered");
    EXPECT_EQ(finish(ApiService::getCurrentUser())["username"], "renamed");
    EXPECT_THROW(finish(ApiService::resetPassword("again", token.str())), std::exception);
}
