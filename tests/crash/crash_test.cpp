// Kills a program that makes random register changes with SIGKILL at random moments, many times
// over, and after each kill checks that the database holds whole changes only: no broken file, no
// balance that is not the running sum, no change that returned but is missing, and no changed row
// the server would never hear of.
//
// KORROWIN_CRASH_RUNS sets the number of kills (a short run by default); bench/crash_run makes a
// long one. The figures are printed at the end.

#include "change_lines.h"
#include "services/store/sql_support.h"
#include "store_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Problems = std::vector<std::string>;

int configuredRuns() {
    const char* runs = std::getenv("KORROWIN_CRASH_RUNS");
    return runs ? std::atoi(runs) : 15;
}

// What one run of the driver printed before it was killed.
struct DriverRun {
    std::vector<std::string> lines;
    bool killed = false; // ended by our SIGKILL, not by itself
};

class DriverProcess {
public:
    DriverProcess(const std::filesystem::path& folder, std::uint32_t seed) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        pid = fork();
        if (pid == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO); // the developer log of a debug build
            close(pipeEnds[0]);
            const std::string seedText = std::to_string(seed);
            execl(KORROWIN_CHANGE_DRIVER, KORROWIN_CHANGE_DRIVER, folder.c_str(), seedText.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeEnds[1]);
        output = pipeEnds[0];
    }
    ~DriverProcess() {
        if (!collected) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(output);
    }
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Reads what arrives until the deadline, or until the awaited line has been printed when one
    // is named; false once the output has ended.
    bool readUntil(Clock::time_point deadline, std::string_view awaitedLine = {}) {
        while (Clock::now() < deadline && (awaitedLine.empty() || !hasPrinted(awaitedLine))) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd ready{.fd = output, .events = POLLIN, .revents = 0};
            if (poll(&ready, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 1))) <= 0) {
                continue;
            }
            char buffer[4096];
            const auto count = read(output, buffer, sizeof buffer);
            if (count <= 0) {
                return false;
            }
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return true;
    }

    bool hasPrinted(std::string_view line) const {
        return text.find(std::string(line) + '\n') != std::string::npos;
    }

    DriverRun killAndCollect() {
        kill(pid, SIGKILL);
        while (readUntil(Clock::now() + std::chrono::seconds(10))) {
        }
        int status = 0;
        waitpid(pid, &status, 0);
        collected = true;
        DriverRun run;
        run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        std::size_t start = 0;
        // A last line without its newline was cut off in the middle of being written.
        for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
            run.lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return run;
    }

private:
    pid_t pid = -1;
    int output = -1;
    bool collected = false;
    std::string text;
};

// The values every printed row must still have, and the rows of the change the kill cut off.
struct Expectations {
    std::map<std::string, PrintedRow> rows;
    std::set<std::string> cutOff;
    int completedChanges = 0;

    // Returns the driver's own error line, if it printed one.
    std::optional<std::string> read(const DriverRun& run) {
        for (const auto& id : cutOff) {
            rows.erase(id); // whichever state it was left in is the truth now
        }
        cutOff.clear();
        for (const auto& line : run.lines) {
            if (line.starts_with("error ")) {
                return line;
            }
            if (line.starts_with("next")) {
                const auto ids = nextLineIds(line);
                cutOff = std::set(ids.begin(), ids.end());
            } else if (const auto row = parseRowLine(line)) {
                rows[row->id] = *row;
                cutOff.erase(row->id);
            } else if (line == "done") {
                ++completedChanges;
            }
        }
        return std::nullopt;
    }
};

std::vector<SqlRow> allRows(const std::string& sql) {
    SQLite::Statement query(LocalDbService::database(), sql);
    return store::readAllRows(query);
}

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

void checkFile(Problems& problems) {
    const auto result = LocalDbService::database().execAndGet("PRAGMA integrity_check").getString();
    if (result != "ok") {
        problems.push_back("integrity_check: " + result);
    }
}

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

void checkPrintedRows(const Expectations& expected, Problems& problems) {
    std::map<std::string, SqlRow> stored;
    for (auto& row : allRows("SELECT * FROM transactions")) {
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
        if (rows.empty()) {
            problems.push_back("queue item " + std::to_string(item.id) + " has no row");
            continue;
        }
        const auto& row = rows.front();
        const std::string subject = "queue item " + std::to_string(item.id) + " (" + item.action +
                                    " " + item.entityId + ")";
        if (item.action == "delete") {
            if (integer(row, "is_deleted") != 1) {
                problems.push_back(subject + ": the row is not deleted");
            }
            continue;
        }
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
        const auto payload = nlohmann::json::parse(item.payload.value_or("{}"));
        const auto clr = valueOf(row, "clr");
        const auto queuedClr = payload.value("clr", nlohmann::json());
        const bool sameTexts = payload.value("payee", "") == text(row, "payee") &&
                               (queuedClr.is_null() ? isNull(clr) : queuedClr == text(row, "clr"));
        const bool samePlace =
            !group.empty() ||
            (payload.value("transaction_date", "") == text(row, "transaction_date") &&
             payload.value("amount", nlohmann::json()) == integer(row, "amount"));
        if (!sameTexts || !samePlace) {
            problems.push_back(subject + ": payload " + payload.dump() + " differs from the row");
        }
    }
}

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

class CrashTest : public StoreTest {
protected:
    // Three accounts with downloaded, synced rows, some of them without a created_at or with an
    // empty one, so edits meet ties in the register order and queue updates and deletes.
    void seedDatabase() {
        const std::vector<std::string> accounts = {"acc-a", "acc-b", "acc-c"};
        nlohmann::json records = nlohmann::json::array();
        for (std::size_t index = 0; index < 24; ++index) {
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
        for (const auto& account : accounts) {
            LocalDbService::recalculateLocalAccountBalanceFrom(account, "", 1, "", "");
        }
        LocalDbService::closeDatabaseForTesting();
    }

    Problems check(const Expectations& expected) {
        Problems problems;
        checkFile(problems);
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
        driver.readUntil(Clock::now() + std::chrono::seconds(30), "ready");
        ASSERT_TRUE(driver.hasPrinted("ready")) << "run " << run << ": the driver did not start";
        driver.readUntil(Clock::now() + std::chrono::milliseconds(killDelayMs(random)));
        const DriverRun ended = driver.killAndCollect();
        kills += ended.killed ? 1 : 0;

        Problems problems;
        if (const auto error = expected.read(ended)) {
            problems.push_back("the driver failed: " + *error);
        } else if (!ended.killed) {
            problems.push_back("the driver ended before it was killed");
        }
        for (const auto& problem : check(expected)) {
            problems.push_back(problem);
        }
        if (!problems.empty()) {
            ++failedRuns;
            std::string report = "run " + std::to_string(run) + ":";
            for (std::size_t index = 0; index < problems.size() && index < 5; ++index) {
                report += "\n  " + problems[index];
            }
            ADD_FAILURE() << report;
            // Start over, so that each failed run counts once.
            changesBeforeFailures += expected.completedChanges;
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
