// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/auth/owners.h"
#include "core/db/session.h"
#include "import/random_uuid.h"
#include "replicated_setup.h"
#include "upload_load.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <pqxx/pqxx>
#include <thread>

using korrowin::server::auth::createOwner;
using korrowin::server::db::Session;

// Losing a machine loses no sync. Devices upload batches through HAProxy while one machine of
// the setup is lost and the setup recovers the way an operator would make it. Afterwards every
// batch a device saw confirmed is in the database that serves, and the batches the devices sent
// again, which the server may have committed already, added nothing: each row is there once, with
// the amount of its last change, and each account's balance is the sum of its rows.
namespace {

constexpr int owners = 2;
constexpr int devicesPerOwner = 2;
constexpr int changesPerDevice = 60;
// Roughly a third of the uploads the load makes when nothing fails.
constexpr int confirmedUploadsBeforeTheLoss = 20;

struct Outage {
    const char* name;
    // The database that serves once the setup has recovered.
    const char* servingDatabase;
    // Loses the machine while the devices upload, and recovers.
    void (*loseAndRecover)(ReplicatedSetup& setup, const UploadLoad& load);
};

void PrintTo(const Outage& outage, std::ostream* out) {
    *out << outage.name;
}

// The server process (1 or 2) of a request whose commit waits for the standby, if there is one.
std::optional<int> serverWaitingForStandby(pqxx::connection& primary) {
    pqxx::nontransaction query(primary);
    const auto waiting =
        query.exec("SELECT application_name FROM pg_stat_activity WHERE wait_event = 'SyncRep' "
                   "AND application_name LIKE 'korrowin-server-_' LIMIT 1");
    if (waiting.empty()) {
        return std::nullopt;
    }
    return waiting[0][0].as<std::string>().back() - '0';
}

// The standby frozen, as a machine that hangs, until thaw() or the end of its scope.
class FrozenStandby {
public:
    explicit FrozenStandby(ReplicatedSetup& setup)
        : setup(setup) {
        setup.freezeDatabase("db2");
    }
    ~FrozenStandby() {
        try {
            thaw();
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
    FrozenStandby(const FrozenStandby&) = delete;
    FrozenStandby& operator=(const FrozenStandby&) = delete;

    void thaw() {
        if (frozen) {
            frozen = false;
            setup.thawDatabase("db2");
        }
    }

private:
    ReplicatedSetup& setup;
    bool frozen = true;
};

// With the standby frozen, waits until a commit waits for it, which shows that no device sees an
// upload confirmed that the standby does not have. Returns the server process of that commit;
// fails when uploads are confirmed while the standby is frozen.
std::optional<int> commitHeldByFrozenStandby(ReplicatedSetup& setup, const UploadLoad& load) {
    // Answers already under way when the standby froze: at most one per device.
    const int mostConfirmedWhileFrozen = load.confirmedUploads() + load.deviceCount();
    pqxx::connection primary(setup.databaseUrl("db1"));
    while (load.confirmedUploads() <= mostConfirmedWhileFrozen && load.isRunning()) {
        if (const auto server = serverWaitingForStandby(primary)) {
            return server;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "Uploads were confirmed while the standby was frozen: a commit does not wait "
                     "for the standby";
    return std::nullopt;
}

// A server process dies while its request's batch is committed on the primary but not yet
// confirmed to the device. HAProxy sends the device's retry to the other process.
void loseServerProcess(ReplicatedSetup& setup, const UploadLoad& load) {
    FrozenStandby frozen(setup);
    const auto server = commitHeldByFrozenStandby(setup, load);
    ASSERT_TRUE(server);
    setup.killServer(*server);
    frozen.thaw();
    setup.startServer(*server);
}

// The primary dies with batches committed on it that the standby may not have: none of them
// was confirmed. Once the devices' uploads fail, the operator promotes the standby, and the
// server processes find it themselves.
void losePrimaryDatabase(ReplicatedSetup& setup, const UploadLoad& load) {
    int failedBefore = 0;
    {
        FrozenStandby frozen(setup);
        ASSERT_TRUE(commitHeldByFrozenStandby(setup, load));
        failedBefore = load.failedUploads();
        setup.killDatabase("db1");
    }
    ASSERT_TRUE(load.waitForFailedUploads(failedBefore + 1));
    setup.promote("db2");
}

struct Owner {
    std::string id;
    std::vector<std::string> accountIds;
};

Owner addOwner(ReplicatedSetup& setup, int number) {
    Session session(setup.databaseUrl("db1"));
    const std::string email = "owner" + std::to_string(number) + "@example.org";
    Owner owner{.id = createOwner(session, {.email = email, .username = email, .password = "pw"}),
                .accountIds = {randomUuid(), randomUuid()}};
    const ApiClient client(setup.port(), setup.caCertificate(),
                           ApiClient::Credentials{owner.id, "pw"});
    for (const auto& accountId : owner.accountIds) {
        const auto answer = client.post("/account", {{"id", accountId},
                                                     {"name", "Account"},
                                                     {"account_type", "checking"},
                                                     {"is_deleted", 0}});
        EXPECT_EQ(answer.status, 200) << answer.body;
    }
    return owner;
}

template <typename Value>
std::map<std::string, Value> keyedValues(const std::string& databaseUrl, const std::string& query,
                                         const std::string& ownerId) {
    pqxx::connection connection(databaseUrl);
    pqxx::nontransaction read(connection);
    std::map<std::string, Value> values;
    for (const auto& row : read.exec_params(query, ownerId)) {
        values[row[0].as<std::string>()] = row[1].as<Value>();
    }
    return values;
}

// What the owner's devices made, beside what the database holds.
void expectDatabaseHolds(const std::string& databaseUrl, const Owner& owner,
                         const std::vector<const UploadingDevice*>& devices) {
    std::map<std::string, std::int64_t> expectedAmounts;
    std::map<std::string, std::int64_t> expectedBalances;
    for (const auto& accountId : owner.accountIds) {
        expectedBalances[accountId] = 0;
    }
    for (const auto* device : devices) {
        expectedAmounts.insert(device->rowAmounts().begin(), device->rowAmounts().end());
        for (const auto& [accountId, total] : device->accountTotals()) {
            expectedBalances[accountId] += total;
        }
    }
    const auto storedAmounts = keyedValues<std::int64_t>(
        databaseUrl, "SELECT id, amount FROM transactions WHERE owner_id = $1::uuid", owner.id);
    std::size_t missing = 0;
    std::size_t wrongAmount = 0;
    for (const auto& [rowId, amount] : expectedAmounts) {
        const auto stored = storedAmounts.find(rowId);
        missing += stored == storedAmounts.end() ? 1 : 0;
        wrongAmount += stored != storedAmounts.end() && stored->second != amount ? 1 : 0;
    }
    EXPECT_EQ(missing, 0u) << "rows of confirmed batches missing, of " << expectedAmounts.size();
    EXPECT_EQ(wrongAmount, 0u) << "rows without the amount of their last change";
    EXPECT_EQ(storedAmounts.size(), expectedAmounts.size()) << "rows the devices never made";
    EXPECT_EQ(keyedValues<std::int64_t>(
                  databaseUrl, "SELECT id, current_balance FROM accounts WHERE owner_id = $1::uuid",
                  owner.id),
              expectedBalances);
}

class LostMachineTest : public ::testing::TestWithParam<Outage> {};

TEST_P(LostMachineTest, KeepsEveryConfirmedBatchOnceWhileDevicesRetry) {
    ReplicatedSetup setup;
    std::vector<Owner> ownerList;
    std::vector<UploadingDevice> devices;
    for (int o = 0; o < owners; ++o) {
        ownerList.push_back(addOwner(setup, o));
        for (int d = 0; d < devicesPerOwner; ++d) {
            devices.emplace_back(ApiClient(setup.port(), setup.caCertificate(),
                                           ApiClient::Credentials{ownerList.back().id, "pw"}),
                                 ownerList.back().accountIds, std::random_device{}());
        }
    }

    UploadLoad load(devices, changesPerDevice);
    ASSERT_TRUE(load.waitForConfirmedUploads(confirmedUploadsBeforeTheLoss))
        << "the devices finished before the machine was lost";
    GetParam().loseAndRecover(setup, load);
    load.finish();

    // Otherwise the loss went unnoticed and no retry was tested.
    EXPECT_GT(load.failedUploads(), 0);
    for (int o = 0; o < owners; ++o) {
        std::vector<const UploadingDevice*> ownDevices;
        for (int d = 0; d < devicesPerOwner; ++d) {
            ownDevices.push_back(&devices[static_cast<std::size_t>(o * devicesPerOwner + d)]);
        }
        SCOPED_TRACE("owner " + std::to_string(o));
        expectDatabaseHolds(setup.databaseUrl(GetParam().servingDatabase), ownerList[o],
                            ownDevices);
    }
}

INSTANTIATE_TEST_SUITE_P(Outages, LostMachineTest,
                         ::testing::Values(Outage{"ServerProcess", "db1", loseServerProcess},
                                           Outage{"PrimaryDatabase", "db2", losePrimaryDatabase}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
