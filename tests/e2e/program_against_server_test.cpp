// SPDX-License-Identifier: GPL-3.0-or-later

#include "companion_server_test.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_service.h"
#include "services/sync/sync_service.h"

#include <QTest>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <pqxx/pqxx>
#include <random>
#include <regex>
#include <sstream>

// The program's real store and sync layer on two devices against the real server over TLS.
class ProgramAgainstServerTest : public CompanionServerTest {
protected:
    void SetUp() override {
        CompanionServerTest::SetUp();
        ownerId = createOwner(email);
        deviceA.use();
        deviceA.pointAt(server->baseUrl());
        deviceA.signIn(ownerId, password);
        deviceB.use();
        deviceB.pointAt(server->baseUrl());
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

    // The row as the server has it, read by device A; null when the server has none.
    nlohmann::json serverRow(const std::string& id) {
        deviceA.use();
        const auto download = finish(ApiService::getSyncData(std::nullopt));
        for (const auto& record : download["transactions"]) {
            if (record["id"] == id) {
                return record;
            }
        }
        return nullptr;
    }

    // Sends the device's queued items as its upload does, but leaves them queued, as when the
    // server applied the batch and its answer was lost on the way back.
    void uploadAndLoseTheAnswer(const Device& device) {
        device.use();
        auto operations = nlohmann::ordered_json::array();
        for (const auto& item : LocalDbService::getPendingSyncItems()) {
            if (item.entityType == "transaction") {
                operations.push_back({{"queue_id", item.id},
                                      {"operation", item.action + "_transaction"},
                                      {"transaction_id", item.entityId},
                                      {"payload", nlohmann::ordered_json::parse(*item.payload)}});
            }
        }
        finish(ApiService::syncTransactionBatch(operations));
    }

    std::string email;
    std::string ownerId;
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

// A changes the payee of a row, B its amount: both changes stay, whichever device uploads last.
TEST_F(ProgramAgainstServerTest, EditsOfDifferentFieldsOnTwoDevicesBothSurvive) {
    deviceA.use();
    const auto checking = deviceA.addAccount("Checking");
    const auto row = deviceA.addRow(checking, "2024-06-01", -2000, "Lunch");
    sync(deviceA);
    switchBToOwner();

    deviceA.use();
    deviceA.edit(row, [](TransactionEdit& edit) { edit.payee = "Lunch with Ann"; });
    deviceB.use();
    deviceB.edit(row, [](TransactionEdit& edit) { edit.amount = -2450; });
    sync(deviceB);
    sync(deviceA);
    sync(deviceB);

    for (const Device* device : {&deviceA, &deviceB}) {
        const auto lines = registersOf(*device).at("Checking").lines;
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].payee, "Lunch with Ann");
        EXPECT_EQ(lines[0].amount, -2450);
        EXPECT_EQ(lines[0].balance, -2450);
    }
    EXPECT_EQ(serverRow(row)["payee"], "Lunch with Ann");
    EXPECT_EQ(serverRow(row)["amount"], -2450);
}

// Both devices change the payee of one row; the change made later wins, whether it reaches the
// server first or last.
TEST_F(ProgramAgainstServerTest, TheNewerEditOfAFieldWinsWhicheverUploadComesLast) {
    for (const bool newerUploadsFirst : {true, false}) {
        SCOPED_TRACE(newerUploadsFirst ? "newer uploaded first" : "newer uploaded last");
        deviceA.use();
        const auto checking = deviceA.addAccount(newerUploadsFirst ? "First" : "Last");
        const auto row = deviceA.addRow(checking, "2024-06-02", -900, "Bakery");
        sync(deviceA);
        if (newerUploadsFirst) {
            switchBToOwner();
        } else {
            sync(deviceB);
        }

        deviceB.use();
        deviceB.edit(row, [](TransactionEdit& edit) { edit.payee = "Older"; });
        waitForTheNextMillisecond();
        deviceA.use();
        deviceA.edit(row, [](TransactionEdit& edit) { edit.payee = "Newer"; });
        const Device& newer = deviceA;
        const Device& older = deviceB;
        sync(newerUploadsFirst ? newer : older);
        sync(newerUploadsFirst ? older : newer);
        sync(deviceA);
        sync(deviceB);

        EXPECT_EQ(serverRow(row)["payee"], "Newer");
        for (const Device* device : {&deviceA, &deviceB}) {
            device->use();
            EXPECT_EQ(device->row(row).value()["payee"], "Newer");
        }
    }
}

// A deletes a row; B, not yet synced, edits it. The row stays deleted everywhere.
TEST_F(ProgramAgainstServerTest, AnEditMadeBeforeSeeingADeleteDoesNotBringTheRowBack) {
    deviceA.use();
    const auto checking = deviceA.addAccount("Checking");
    deviceA.addRow(checking, "2024-06-01", 50000, "Salary");
    const auto row = deviceA.addRow(checking, "2024-06-03", -3000, "Cinema");
    sync(deviceA);
    switchBToOwner();

    deviceA.use();
    deviceA.deleteRow(row);
    sync(deviceA);
    deviceB.use();
    deviceB.edit(row, [](TransactionEdit& edit) { edit.comment = "with Ben"; });
    sync(deviceB);
    sync(deviceA);

    EXPECT_EQ(serverRow(row)["is_deleted"], true);
    for (const Device* device : {&deviceA, &deviceB}) {
        const auto checkingRegister = registersOf(*device).at("Checking");
        ASSERT_EQ(checkingRegister.lines.size(), 1u);
        EXPECT_EQ(checkingRegister.lines[0].payee, "Salary");
        EXPECT_EQ(checkingRegister.balance, 50000);
    }
}

// A's create reaches the server but its answer is lost; B then edits or deletes the row; A's
// next sync sends the create again. The server keeps what B did.
TEST_F(ProgramAgainstServerTest, ACreateSentAgainUndoesNothingThatCameAfterIt) {
    for (const bool bDeletes : {false, true}) {
        SCOPED_TRACE(bDeletes ? "B deletes" : "B edits");
        deviceA.use();
        const auto checking = deviceA.addAccount(bDeletes ? "Deleting" : "Editing");
        sync(deviceA);
        const auto row = deviceA.addRow(checking, "2024-06-04", -1500, "Books");
        uploadAndLoseTheAnswer(deviceA);
        if (bDeletes) {
            sync(deviceB);
        } else {
            switchBToOwner();
        }

        deviceB.use();
        deviceB.edit(row, [](TransactionEdit& edit) {
            edit.payee = "Books and maps";
            edit.amount = -2100;
        });
        sync(deviceB);
        if (bDeletes) {
            deviceB.deleteRow(row);
            sync(deviceB);
        }
        sync(deviceA);
        sync(deviceB);

        const auto stored = serverRow(row);
        EXPECT_EQ(stored["is_deleted"], bDeletes);
        EXPECT_EQ(stored["payee"], "Books and maps");
        EXPECT_EQ(stored["amount"], -2100);
        EXPECT_EQ(registersOf(deviceA), registersOf(deviceB));
    }
}

// Rows of one day stand in the order they were made (after deposits), on every device.
TEST_F(ProgramAgainstServerTest, RowsOfOneDayKeepTheOrderTheyWereMadeIn) {
    deviceA.use();
    const auto checking = deviceA.addAccount("Checking");
    std::vector<std::string> made;
    for (int i = 1; i <= 8; ++i) {
        made.push_back("Row " + std::to_string(i));
        deviceA.addRow(checking, "2024-06-05", -100 * i, made.back());
    }
    sync(deviceA);
    switchBToOwner();
    sync(deviceA);

    for (const Device* device : {&deviceA, &deviceB}) {
        std::vector<std::string> shown;
        for (const auto& line : registersOf(*device).at("Checking").lines) {
            shown.push_back(line.payee);
        }
        EXPECT_EQ(shown, made);
    }
}
