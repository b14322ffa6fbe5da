// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/owners.h"
#include "core/db/migrations.h"
#include "core/db/session.h"
#include "server_fixture.h"
#include "server_process.h"

#include <pqxx/pqxx>
#include <thread>

using korrowin::server::auth::createOwner;
using korrowin::server::db::embeddedMigrationFiles;
using korrowin::server::db::Session;

// Two processes start at once on a new database (both apply the migrations, once), and serve the
// same owner's devices: what one process stores, the other serves, and balances stay right.
TEST_F(ServerTest, TwoServerProcessesServeOneDatabase) {
    // This server is here for its TLS files, which both child processes use; they work on a
    // database of their own.
    startServer();
    // Declared before the processes, so it is destroyed after them and outlives their connections.
    const TestDatabase database;
    std::unique_ptr<ServerProcess> first, second;
    // The constructor blocks until its server listens, so the second one needs a thread; built one
    // after the other, the first would finish its migrations before the second began.
    std::thread starter([&] {
        second = std::make_unique<ServerProcess>(database.connectionString(), server->tls(),
                                                 folder / "b");
    });
    first =
        std::make_unique<ServerProcess>(database.connectionString(), server->tls(), folder / "a");
    // The thread writes second, so it must end before anyone reads that pointer.
    starter.join();

    pqxx::connection connection(database.connectionString());
    pqxx::work check(connection);
    // A migration recorded twice or left out would make the count differ from the number of files.
    EXPECT_EQ(check.exec1("SELECT count(*) FROM schema_migrations")[0].as<std::size_t>(),
              embeddedMigrationFiles().size());
    check.commit();

    Session session(database.connectionString());
    const TestOwner owner{
        .id = createOwner(session,
                          {.email = "both@example.org", .username = "both", .password = "pw"}),
        .email = "both@example.org",
        .password = "pw"};
    const ApiClient viaFirst(first->port, server->tls().caCertificate,
                             ApiClient::Credentials{owner.id, owner.password});
    const ApiClient viaSecond(second->port, server->tls().caCertificate,
                              ApiClient::Credentials{owner.id, owner.password});
    const auto account = newId();
    createAccount(viaFirst, account, "Shared");

    std::vector<std::thread> devices;
    for (const ApiClient* client : {&viaFirst, &viaSecond}) {
        devices.emplace_back([&, client] {
            // Two devices send 10 batches of 5 rows, 100 rows in all. Queue ids 0 to 4 recur in
            // every batch, as they need to differ only within one.
            for (int b = 0; b < 10; ++b) {
                std::vector<nlohmann::json> operations;
                for (int r = 0; r < 5; ++r) {
                    operations.push_back(createOperation(
                        r, newId(), account, "2024-02-0" + std::to_string(1 + r), 10 + r));
                }
                EXPECT_EQ(client->post("/sync/transactions/batch", batchBody(operations)).status,
                          200);
            }
        });
    }
    for (auto& device : devices) {
        device.join();
    }
    const auto fromFirst = viaFirst.download();
    const auto fromSecond = viaSecond.download();
    EXPECT_EQ(fromFirst["transactions"].size(), 100u);
    EXPECT_EQ(fromFirst["transactions"], fromSecond["transactions"]);
    // Each batch adds 10 + 11 + 12 + 13 + 14 = 60, so 20 batches make 1200. An update lost between
    // the processes would leave less.
    EXPECT_EQ(recordWithId(fromSecond["accounts"], account).value()["current_balance"],
              2 * 10 * (10 + 11 + 12 + 13 + 14));
    // The running balances form one chain: the largest is the account's balance.
    std::int64_t largest = 0;
    for (const auto& record : fromFirst["transactions"]) {
        // All amounts are positive, so the balance grows from row to row and the last row must
        // hold the largest.
        largest = std::max<std::int64_t>(largest, record["balance"]);
    }
    EXPECT_EQ(largest, 2 * 10 * (10 + 11 + 12 + 13 + 14));
}
