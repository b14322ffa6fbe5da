// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_fixture.h"

#include "core/auth/owners.h"
#include "core/db/session.h"

#include <chrono>
#include <fstream>
#include <pqxx/pqxx>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

using korrowin::server::auth::createOwner;
using korrowin::server::db::Session;
using korrowin::server::http::ServerConfig;

// Gives the server tests one database for the whole run and, for each test, a folder and a server
// of its own. SetUp makes only the folder; the server starts with startServer, or with the first
// addOwner if none is running, and clients can be made only after that. Because rows of earlier
// tests stay in the database, ids and addresses are random. The free functions build the JSON that
// the tests post, and read back mails, tokens and late effects.
std::string sharedDatabaseUrl() {
    // Created on the first call and kept until the program ends, so every test shares it.
    static const TestDatabase database;
    return database.connectionString();
}

std::string newId() {
    // One generator per thread needs no lock, and the random seed keeps separate test runs from
    // repeating each other's ids.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<int> hexDigit(0, 15);
    std::string id = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
    for (char& c : id) {
        if (c == 'x' || c == 'y') {
            // The layout is that of a version 4 UUID: the 4 and the dashes stay, and y may only be
            // 8, 9, a or b. A draw of 14, for example, gives 8 + 14 % 4 = 10, which is 'a'.
            const int value = c == 'x' ? hexDigit(random) : 8 + hexDigit(random) % 4;
            c = "0123456789abcdef"[value];
        }
    }
    return id;
}

void ServerTest::SetUp() {
    folder = std::filesystem::temp_directory_path() / ("korrowin-server-test-" + newId());
    std::filesystem::create_directories(folder);
}

void ServerTest::TearDown() {
    // The server goes first, since it was started on this folder.
    server.reset();
    std::filesystem::remove_all(folder);
}

// addOwner also starts the server, with default settings, because the base leaves it unstarted.
void TwoAccountsTest::SetUp() {
    ServerTest::SetUp();
    owner = addOwner();
    checking = newId();
    savings = newId();
    createAccount(clientFor(owner), checking, "Checking");
    createAccount(clientFor(owner), savings, "Savings");
}

// The new server is built before the assignment destroys a previous one. Clients made earlier keep
// the old port and must be made again.
void ServerTest::startServer(ServerConfig overrides) {
    server = std::make_unique<RunningServer>(sharedDatabaseUrl(), folder, std::move(overrides));
    // Every test's requests come from 127.0.0.1 to the one database: each starts with no
    // throttle counts of the tests before it.
    pqxx::connection connection(sharedDatabaseUrl());
    pqxx::work transaction(connection);
    transaction.exec("DELETE FROM request_counts");
    transaction.exec("DELETE FROM login_failures");
    // Without the commit the deletions would be rolled back when the transaction is destroyed.
    transaction.commit();
}

// A test that needs its own settings must call startServer first, or a default server is started
// here. The owner is written straight to the database, without a request to the server.
TestOwner ServerTest::addOwner(const std::string& username, const std::string& password) {
    if (!server) {
        startServer();
    }
    Session session(sharedDatabaseUrl());
    // The random part keeps addresses apart when tests reuse a username. The plain password is
    // kept for clientFor to log in with.
    TestOwner owner{.email = username + "-" + newId() + "@example.org", .password = password};
    owner.id =
        createOwner(session, {.email = owner.email, .username = username, .password = password});
    return owner;
}

// Logs in with the owner's id, not the address. A server must be running, as its port is read
// here.
ApiClient ServerTest::clientFor(const TestOwner& owner) const {
    return ApiClient(server->port(), server->tls().caCertificate,
                     ApiClient::Credentials{owner.id, owner.password});
}

ApiClient ServerTest::anonymousClient() const {
    return ApiClient(server->port(), server->tls().caCertificate);
}

// Returns void because ASSERT needs that. A failed ASSERT leaves only this function, so the caller
// carries on.
void ServerTest::createAccount(const ApiClient& client, const std::string& id,
                               const std::string& name) {
    const auto answer = client.post("/account", accountPayload(id, name));
    ASSERT_EQ(answer.status, 200) << answer.body;
}

// Returns a value, so it uses EXPECT; after a failure the caller gets a null JSON value. Only the
// status of the whole batch is checked, so results of single operations are left to the caller.
nlohmann::json ServerTest::sendBatch(const ApiClient& client,
                                     const std::vector<nlohmann::json>& operations) {
    const auto answer = client.post("/sync/transactions/batch", batchBody(operations));
    EXPECT_EQ(answer.status, 200) << answer.body;
    return answer.status == 200 ? answer.json() : nlohmann::json();
}

nlohmann::json batchBody(const std::vector<nlohmann::json>& operations) {
    return {{"operations", operations}};
}

nlohmann::json accountPayload(const std::string& id, const std::string& name) {
    return {{"id", id},
            {"userid", nullptr},
            {"name", name},
            {"account_type", "checking"},
            {"current_balance", 0},
            {"updated_at", "2024-05-01T10:00:00.000"},
            {"is_deleted", 0},
            {"deleted_at", nullptr},
            {"issync", 0}};
}

// The id stands in the operation and in the payload, and both come from the same argument. A
// negative amount is a payment, a positive one a deposit.
nlohmann::json createOperation(std::int64_t queueId, const std::string& id,
                               const std::string& accountId, const std::string& date,
                               std::int64_t amount, const std::string& payee) {
    return {{"queue_id", queueId},
            {"operation", "create_transaction"},
            {"transaction_id", id},
            {"payload",
             {{"id", id},
              {"accountid", accountId},
              {"transaction_date", date},
              {"payee", payee},
              {"amount", amount},
              {"checknumber", nullptr},
              {"category", nullptr},
              {"comment", nullptr},
              {"clr", nullptr},
              {"transfer_accountid", nullptr},
              {"transfer_transaction_id", nullptr},
              {"transfer_group_id", nullptr}}}};
}

// Takes the plain create operation and fills the three fields it leaves null. The amount is that
// of the row in accountId.
nlohmann::json createTransferOperation(std::int64_t queueId, const std::string& id,
                                       const std::string& accountId, const std::string& partnerId,
                                       const std::string& partnerAccountId,
                                       const std::string& groupId, const std::string& date,
                                       std::int64_t amount) {
    auto operation = createOperation(queueId, id, accountId, date, amount, "Transfer");
    operation["payload"]["transfer_accountid"] = partnerAccountId;
    operation["payload"]["transfer_transaction_id"] = partnerId;
    operation["payload"]["transfer_group_id"] = groupId;
    return operation;
}

// Takes the id from the payload so that the two cannot differ; the payload must therefore contain
// "id".
nlohmann::json updateOperation(std::int64_t queueId, const nlohmann::json& payload) {
    return {{"queue_id", queueId},
            {"operation", "update_transaction"},
            {"transaction_id", payload["id"]},
            {"payload", payload}};
}

// An empty object has to be asked for by name, as {} would become null.
nlohmann::json deleteOperation(std::int64_t queueId, const std::string& id) {
    return {{"queue_id", queueId},
            {"operation", "delete_transaction"},
            {"transaction_id", id},
            {"payload", nlohmann::json::object()}};
}

// Unlike the create payload, it has a type, timestamps and a deletion state, with updated_at one
// day after created_at.
nlohmann::json fullPayload(const std::string& id, const std::string& accountId,
                           const std::string& date, std::int64_t amount, const std::string& payee) {
    return {{"id", id},
            {"accountid", accountId},
            {"transfer_accountid", nullptr},
            {"transfer_group_id", nullptr},
            {"transaction_date", date},
            {"checknumber", nullptr},
            {"payee", payee},
            {"category", nullptr},
            {"category_detail", nullptr},
            {"comment", nullptr},
            {"amount", amount},
            {"clr", nullptr},
            {"transaction_type", "manual"},
            {"created_at", "2024-05-01T10:00:00.000"},
            {"updated_at", "2024-05-02T10:00:00.000"},
            {"is_deleted", false},
            {"deleted_at", nullptr}};
}

// Returns a copy of the first match, so the result outlives the list.
std::optional<nlohmann::json> recordWithId(const nlohmann::json& list, const std::string& id) {
    for (const auto& record : list) {
        if (record["id"] == id) {
            return record;
        }
    }
    return std::nullopt;
}

std::vector<std::string> mailsIn(const std::filesystem::path& folder) {
    std::vector<std::string> mails;
    // A directory_iterator throws on a missing folder, while here that simply means no mail.
    if (!std::filesystem::exists(folder)) {
        return mails;
    }
    // The order of the entries is unspecified, so callers cannot take the last one for the newest
    // mail.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".eml") {
            std::ifstream file(entry.path());
            std::stringstream text;
            text << file.rdbuf();
            mails.push_back(text.str());
        }
    }
    return mails;
}

std::string resetTokenIn(const std::string& text) {
    // Matches 36 hex digits or dashes, a dot and 64 hex digits, all in lower case. An id alone,
    // such as the one in a test address, does not match.
    static const std::regex token(R"([0-9a-f-]{36}\.[0-9a-f]{64})");
    std::smatch match;
    return std::regex_search(text, match, token) ? match.str() : "";
}

// Tests the condition before looking at the clock, so one that already holds returns at once. It
// is then tried about every 10 ms for 20 seconds, and false leaves the failure to the caller's
// check.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
