// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "api_client.h"
#include "running_server.h"
#include "test_database.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

// The database every test of this process shares; each test makes its own owners and ids.
std::string sharedDatabaseUrl();

// A random version-4 UUID text, as the devices make ids.
std::string newId();

struct TestOwner {
    std::string id;
    std::string email;
    std::string password;
};

// A fresh server over TLS on the shared database for each test.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the server; tests that need other limits call it with theirs first.
    void startServer(korrowin::server::http::ServerConfig overrides = {});

    TestOwner addOwner(const std::string& username = "owner",
                       const std::string& password = "secret password");
    ApiClient clientFor(const TestOwner& owner) const;
    ApiClient anonymousClient() const;

    // For arranging data: anything but 200 fails the test.
    void createAccount(const ApiClient& client, const std::string& id, const std::string& name);
    nlohmann::json sendBatch(const ApiClient& client,
                             const std::vector<nlohmann::json>& operations);

    std::filesystem::path folder;
    std::unique_ptr<RunningServer> server;
};

// One owner with two accounts, "Checking" and "Savings", for tests of the rows in them.
class TwoAccountsTest : public ServerTest {
protected:
    void SetUp() override;

    TestOwner owner;
    std::string checking;
    std::string savings;
};

// {"operations": [...]}. A vector, because a braced list of one JSON value would copy that value
// rather than make a list of it.
nlohmann::json batchBody(const std::vector<nlohmann::json>& operations);

// Batch operations as the program builds them.
nlohmann::json accountPayload(const std::string& id, const std::string& name);
nlohmann::json createOperation(std::int64_t queueId, const std::string& id,
                               const std::string& accountId, const std::string& date,
                               std::int64_t amount, const std::string& payee = "Payee");
nlohmann::json createTransferOperation(std::int64_t queueId, const std::string& id,
                                       const std::string& accountId, const std::string& partnerId,
                                       const std::string& partnerAccountId,
                                       const std::string& groupId, const std::string& date,
                                       std::int64_t amount);
nlohmann::json updateOperation(std::int64_t queueId, const nlohmann::json& fullPayload);
nlohmann::json deleteOperation(std::int64_t queueId, const std::string& id);
// The full transaction payload the program sends with an update.
nlohmann::json fullPayload(const std::string& id, const std::string& accountId,
                           const std::string& date, std::int64_t amount,
                           const std::string& payee = "Payee");

// The texts of the mails in an outbox folder.
std::vector<std::string> mailsIn(const std::filesystem::path& folder);

// The first password reset token in a text, such as a mail or a log; empty when there is none.
std::string resetTokenIn(const std::string& text);

// Whether the condition came to hold within 20 s, for what the server does after it answered
// (a reset mail goes out from a thread of its own).
bool eventually(const std::function<bool()>& condition);

// The record with this id in a download's list, if it is there.
std::optional<nlohmann::json> recordWithId(const nlohmann::json& list, const std::string& id);
