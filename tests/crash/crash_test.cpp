// SPDX-License-Identifier: GPL-3.0-or-later
// Kills a program that makes random register changes with SIGKILL at random moments, many times
// over, and after each kill checks that the database holds whole changes only: no broken file, no
// balance that is not the running sum, no change that returned but is missing, and no changed row
// the server would never hear of.
//
// KORROWIN_CRASH_RUNS sets the number of kills (a short run by default); bench/crash_run makes a
// long one. The figures are printed at the end.

#include "driver_expectations.h"
#include "driver_process.h"
#include "services/store/sql_support.h"
#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>

namespace {

using Clock = DriverProcess::Clock;
using Problems = std::vector<std::string>;

// An unset variable gives 15 runs. Text that does not start with a number comes out of atoi as 0,
// and then the loop makes no run at all.
int configuredRuns() {
    const char* runs = std::getenv("KORROWIN_CRASH_RUNS");
    return runs ? std::atoi(runs) : 15;
}

// Copies the whole result into memory and ends the statement on return, so callers can run further
// queries inside their loops and close the database later with no statement of this helper still
// open.
std::vector<SqlRow> allRows(const std::string& sql) {
    SQLite::Statement query(LocalDbService::database(), sql);
    return store::readAllRows(query);
}

// The SQL needs a placeholder for `key`, which is bound as text and so needs no quoting.
std::vector<SqlRow> allRowsWith(const std::string& sql, const std::string& key) {
    SQLite::Statement query(LocalDbService::database(), sql);
    query.bind(1, key);
    return store::readAllRows(query);
}

std::string text(const SqlRow& row, const char* column) {
    return sqlValueToText(valueOf(row, column));
}

std::int64_t integer(const SqlRow& row, const char* column) {
    return requireInteger(valueOf(row, column), column);
}

// SQLite answers with the single row "ok" for a sound file and with one row per finding otherwise.
// execAndGet reads the first row only, so a badly broken file still adds one problem.
void checkFile(Problems& problems) {
    const auto result = LocalDbService::database().execAndGet("PRAGMA integrity_check").getString();
    if (result != "ok") {
        problems.push_back("integrity_check: " + result);
    }
}

// Adds up the amounts in the order getLocalTransactions returns them, so a row in the wrong place
// shows up as well as a wrong sum. Rows of 300 and -125 must carry the balances 300 and 175, and
// the account itself must then hold 175. An account without rows must hold 0.
void checkBalances(Problems& problems) {
    for (const auto& account : allRows("SELECT id, current_balance FROM accounts")) {
        const std::string accountId = text(account, "id");
        std::int64_t total = 0;
        for (const auto& row : LocalDbService::getLocalTransactions(accountId)) {
            total += row.amount;
            if (row.balance != total) {
                problems.push_back("account " + accountId + ": row " + row.id + " has balance " +
                                   std::to_string(row.balance) + ", running sum " +
                                   std::to_string(total));
                break;
            }
        }
        if (integer(account, "current_balance") != total) {
            problems.push_back("account " + accountId + ": current_balance " +
                               std::to_string(integer(account, "current_balance")) +
                               ", last balance " + std::to_string(total));
        }
    }
}

// Works in one direction: each row the driver printed must be stored exactly as printed. A stored
// row that was never printed is no problem here, since the kill can fall between the change and
// its line of output.
void checkPrintedRows(const Expectations& expected, Problems& problems) {
    std::map<std::string, SqlRow> stored;
    for (auto& row : allRows("SELECT * FROM transactions")) {
        // The id is read before the row is moved: std::move is only a cast, and the row is emptied
        // inside emplace, after both arguments have been evaluated.
        stored.emplace(text(row, "id"), std::move(row));
    }
    for (const auto& [id, printed] : expected.rows) {
        if (expected.cutOff.contains(id)) {
            continue; // the change the kill cut off may or may not have happened
        }
        const auto found = stored.find(id);
        if (found == stored.end()) {
            problems.push_back("printed row " + id + " is missing");
            continue;
        }
        const auto& row = found->second;
        // A NULL mark is written as "-", the form it has in a PrintedRow, which keeps it apart
        // from an empty text.
        const auto clr = valueOf(row, "clr");
        const PrintedRow now{.id = id,
                             .accountId = text(row, "accountid"),
                             .date = text(row, "transaction_date"),
                             .amount = integer(row, "amount"),
                             .payee = text(row, "payee"),
                             .clr = isNull(clr) ? "-" : sqlValueToText(clr),
                             .isDeleted = static_cast<int>(integer(row, "is_deleted"))};
        if (now != printed) {
            problems.push_back("printed " + rowLine(printed) + " but stored " + rowLine(now));
        }
    }
}

// Every unsynced row has a queue item: its own, or for the other row of a transfer, whose
// changes travel in its pair's item.
void checkUnsyncedRowsAreQueued(Problems& problems) {
    // The inner query looks for a queue item whose row `q` is either `t` itself or shares its
    // transfer group. With rows A and B in one group and an item for A only, both pass. The test
    // for a non-empty group is essential: without it all rows outside transfers would count as one
    // group, and a single queued item would excuse every one of them.
    for (const auto& row :
         allRows("SELECT t.id FROM transactions t WHERE t.issync = 0 AND NOT EXISTS (SELECT 1 FROM "
                 "pending_sync p JOIN transactions q ON q.id = p.entity_id WHERE p.entity_type = "
                 "'transaction' AND (q.id = t.id OR (q.transfer_group_id = t.transfer_group_id AND "
                 "t.transfer_group_id <> '')))")) {
        problems.push_back("unsynced row " + text(row, "id") + " has no queue item");
    }
}

// Each item carries what its row now holds. Date and amount are compared for rows outside a
// transfer only: an edit of the other row moves them without touching this row's item.
void checkItemsMatchTheirRows(Problems& problems) {
    for (const auto& item : LocalDbService::getPendingSyncItems()) {
        const auto rows = allRowsWith("SELECT * FROM transactions WHERE id = ?", item.entityId);
        // A delete only sets is_deleted and keeps the row, so even a delete item must still find
        // its row.
        if (rows.empty()) {
            problems.push_back("queue item " + std::to_string(item.id) + " has no row");
            continue;
        }
        const auto& row = rows.front();
        const std::string subject = "queue item " + std::to_string(item.id) + " (" + item.action +
                                    " " + item.entityId + ")";
        // For a delete the flag is all that counts; its payload is not compared, and the checks
        // below are for the other actions.
        if (item.action == "delete") {
            if (integer(row, "is_deleted") != 1) {
                problems.push_back(subject + ": the row is not deleted");
            }
            continue;
        }
        // An empty group marks a row outside any transfer. Such a row has no partner that could
        // have queued the delete, so the next check fails for it without a query.
        const std::string group = text(row, "transfer_group_id");
        // A create may outlive its deleted row only when the pair's other row queued the delete.
        if (item.action == "create" && integer(row, "is_deleted") == 1 &&
            (group.empty() ||
             allRowsWith("SELECT 1 FROM pending_sync p JOIN transactions q ON q.id = p.entity_id "
                         "WHERE p.action = 'delete' AND q.transfer_group_id = ?",
                         group)
                 .empty())) {
            problems.push_back(subject + ": the row is deleted and no delete is queued");
        }
        // An item without a payload is read as an empty object. Its fields then take the defaults
        // below and differ from any row that holds a payee, so the item is reported instead of
        // stopping the test.
        const auto payload = nlohmann::json::parse(item.payload.value_or("{}"));
        const auto clr = valueOf(row, "clr");
        // A missing clr and an explicit null both arrive here as null, and both match only a NULL
        // column.
        const auto queuedClr = payload.value("clr", nlohmann::json());
        const bool sameTexts = payload.value("payee", "") == text(row, "payee") &&
                               (queuedClr.is_null() ? isNull(clr) : queuedClr == text(row, "clr"));
        // A missing amount defaults to null and not to 0, so it can never pass for a row whose
        // amount is 0.
        const bool samePlace =
            !group.empty() ||
            (payload.value("transaction_date", "") == text(row, "transaction_date") &&
             payload.value("amount", nlohmann::json()) == integer(row, "amount"));
        if (!sameTexts || !samePlace) {
            problems.push_back(subject + ": payload " + payload.dump() + " differs from the row");
        }
    }
}

// MIN equal to MAX yields 1 when all rows of the group agree. Deleted rows are counted too: a pair
// of -500 and 500 gives 2 rows and a total of 0, and stays valid when both are deleted, but a kill
// that left only one of them deleted would make `together` 0.
void checkTransferPairs(Problems& problems) {
    for (const auto& pair : allRows(
             "SELECT transfer_group_id, COUNT(*) AS rowCount, MIN(is_deleted) = MAX(is_deleted) "
             "AS together, MIN(transaction_date) = MAX(transaction_date) AS sameDate, SUM(amount) "
             "AS total FROM transactions WHERE transfer_group_id <> '' GROUP BY "
             "transfer_group_id")) {
        if (integer(pair, "rowCount") != 2 || integer(pair, "together") != 1 ||
            integer(pair, "sameDate") != 1 || integer(pair, "total") != 0) {
            problems.push_back("transfer " + text(pair, "transfer_group_id") +
                               " is not a matching pair");
        }
    }
}

} // namespace

// The test and the driver process take turns on one database. Both helpers therefore end by
// closing it, so that this process does not hold it open while the driver works and is killed.
class CrashTest : public StoreTest {
protected:
    // Three accounts with downloaded, synced rows, some of them without a created_at or with an
    // empty one, so edits meet ties in the register order and queue updates and deletes.
    void seedDatabase() {
        const std::vector<std::string> accounts = {"acc-a", "acc-b", "acc-c"};
        nlohmann::json records = nlohmann::json::array();
        for (std::size_t index = 0; index < 24; ++index) {
            // Indexes 0, 4, 8 and so on get null, 1, 5, 9 and so on get an empty text, and the
            // rest share one timestamp. Index 5, for example, is a row of acc-c on 2024-01-01 with
            // amount 300 and an empty created_at.
            const auto createdAt = index % 4 == 0   ? nlohmann::json(nullptr)
                                   : index % 4 == 1 ? nlohmann::json("")
                                                    : nlohmann::json("2024-01-01T09:00:00.000");
            records.push_back({{"id", "seed-" + std::to_string(index)},
                               {"accountid", accounts[index % 3]},
                               {"transaction_date", "2024-01-0" + std::to_string(1 + index % 5)},
                               {"payee", "Seed"},
                               {"amount", index % 2 == 0 ? -125 : 300},
                               {"transaction_type", "manual"},
                               {"created_at", createdAt},
                               {"is_deleted", false}});
        }
        for (const auto& account : accounts) {
            addAccount(account, "Account " + account);
        }
        LocalDbService::saveTransactions(records);
        // The records carry no balances, so these are worked out here; otherwise checkBalances
        // would fail before any kill had done harm.
        for (const auto& account : accounts) {
            LocalDbService::recalculateLocalAccountBalanceFrom(account, "", 1, "", "");
        }
        LocalDbService::closeDatabaseForTesting();
    }

    Problems check(const Expectations& expected) {
        Problems problems;
        checkFile(problems);
        // Queries on a damaged file may throw or return nonsense, so the checks of its contents
        // run only when the file itself is sound.
        if (problems.empty()) {
            checkBalances(problems);
            checkPrintedRows(expected, problems);
            checkUnsyncedRowsAreQueued(problems);
            checkItemsMatchTheirRows(problems);
            checkTransferPairs(problems);
        }
        LocalDbService::closeDatabaseForTesting();
        return problems;
    }
};

// The database and `expected` live on from one run to the next, so each check also covers the
// changes of earlier runs. Only a failed run resets them, and it must reset both: old expectations
// against a fresh database would report every printed row as missing.
TEST_F(CrashTest, AKilledChangeLeavesTheDatabaseWholeAndEveryReturnedChangeKept) {
    const int runs = configuredRuns();
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> killDelayMs(0, 120);
    seedDatabase();

    Expectations expected;
    int kills = 0;
    int failedRuns = 0;
    int changesBeforeFailures = 0;
    for (int run = 1; run <= runs; ++run) {
        DriverProcess driver(root / "support", random());
        // Waiting for "ready" first keeps the start-up time out of the random delay. The kill then
        // falls 0 to 120 ms after that moment, while the driver is at work.
        driver.readUntil(Clock::now() + std::chrono::seconds(30), "ready");
        ASSERT_TRUE(driver.hasPrinted("ready")) << "run " << run << ": the driver did not start";
        driver.readUntil(Clock::now() + std::chrono::milliseconds(killDelayMs(random)));
        const DriverRun ended = driver.killAndCollect();
        kills += ended.killed ? 1 : 0;

        Problems problems;
        // The output has to be read before check() runs, because it brings in the rows printed in
        // this run and the change that was cut off.
        if (const auto error = expected.read(ended)) {
            problems.push_back("the driver failed: " + *error);
        } else if (!ended.killed) {
            // The driver is meant to go on until it is killed, so an end of its own counts as a
            // problem even if the database is in order.
            problems.push_back("the driver ended before it was killed");
        }
        for (const auto& problem : check(expected)) {
            problems.push_back(problem);
        }
        if (!problems.empty()) {
            ++failedRuns;
            std::string report = "run " + std::to_string(run) + ":";
            // Five problems are enough to show the kind of damage; one bad balance can drag many
            // others along.
            for (std::size_t index = 0; index < problems.size() && index < 5; ++index) {
                report += "\n  " + problems[index];
            }
            // ADD_FAILURE records the failure without leaving the test, so the remaining runs
            // still take place.
            ADD_FAILURE() << report;
            // Start over, so that each failed run counts once.
            changesBeforeFailures += expected.completedChanges;
            // The count above must be saved before `expected` is replaced, or the changes of this
            // stretch would be lost from the final figure.
            resetDatabase();
            seedDatabase();
            expected = Expectations{};
        }
    }
    std::cout << "crash runs: " << runs << ", kills: " << kills
              << ", changes returned: " << changesBeforeFailures + expected.completedChanges
              << ", runs with problems: " << failedRuns << std::endl;
    EXPECT_EQ(kills, runs);
}
