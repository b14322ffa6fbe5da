// SPDX-License-Identifier: GPL-3.0-or-later
// Three computers, each with its own data folder, edit one owner's register at random against
// the real server: rows, transfers, edits of single fields, cleared marks and deletes, with
// computers going offline and syncing in random orders. After final syncs every computer must
// equal the server field by field, the server must equal a reference model in which each field
// ends with its newest change and a delete is a field of its own, and every balance must equal
// the running sum of its rows.
//
// A few rounds run by default; KORROWIN_CONVERGENCE_ROUNDS asks for more, and
// KORROWIN_CONVERGENCE_SEED sets the first round's seed (each round takes the next one).

#include "companion_server_test.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_service.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <set>
#include <sstream>

using nlohmann::json;

namespace {

// The fields each row is compared on, besides "is_deleted".
constexpr std::array<const char*, 8> valueFields = {
    "accountid", "transaction_date", "payee",       "amount",
    "category",  "comment",          "checknumber", "clr"};
// What a transfer's other row follows: the date, the negated amount, the delete.
bool isMirrored(const std::string& field) {
    return field == "transaction_date" || field == "amount" || field == "is_deleted";
}

const std::array<const char*, 5> dates = {"2024-07-01", "2024-07-02", "2024-07-03", "2024-07-08",
                                          "2024-07-15"};

// Unset and empty both give the fallback. Text that is no number makes stoul throw, so a mistyped
// setting fails the test instead of quietly running something else.
std::size_t fromEnvironment(const char* name, std::size_t fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::stoul(text) : fallback;
}

// Per-field newest-wins. Every change is one step of the generator, made at a later millisecond
// than the one before, so a later step is always the newer change.
class ReferenceModel {
public:
    // `partner` is empty for a row outside a transfer. The values given carry the step that made
    // the row, while is_deleted starts at step 0, so that a delete at any real step, the first
    // being 1, is newer.
    void create(const std::string& id, const std::string& partner, const json& values, int step) {
        Row& row = rows[id];
        row.partner = partner;
        for (const auto& [field, value] : values.items()) {
            row.fields[field] = {value, step};
        }
        row.fields["is_deleted"] = {false, 0};
    }

    // Changes the row and, for a mirrored field, its partner at the same step. Setting the amount
    // of one row to 700 at step 7 sets the other to -700 at step 7, while a new payee stays on its
    // own row. An id the model does not know makes `at` throw.
    void change(const std::string& id, const std::string& field, const json& value, int step) {
        set(rows.at(id), field, value, step);
        const std::string& partner = rows.at(id).partner;
        if (!partner.empty() && isMirrored(field)) {
            set(rows.at(partner), field,
                field == "amount" ? json(-value.get<std::int64_t>()) : value, step);
        }
    }

    // The row as it must end; none for a row no computer made.
    std::optional<json> expected(const std::string& id) const {
        const auto found = rows.find(id);
        if (found == rows.end()) {
            return std::nullopt;
        }
        json row = json::object();
        for (const auto& [field, versioned] : found->second.fields) {
            row[field] = versioned.value;
        }
        return row;
    }

    // Includes deleted rows and both rows of each transfer, so checkConverged can also ask about
    // rows the server never received.
    std::vector<std::string> ids() const {
        std::vector<std::string> all;
        for (const auto& [id, row] : rows) {
            all.push_back(id);
        }
        return all;
    }

private:
    struct Versioned {
        json value;
        int step = 0;
    };
    struct Row {
        std::map<std::string, Versioned> fields;
        std::string partner;
    };
    // A field not seen before starts at step 0 and so takes the first real change. An equal or
    // older step leaves the value alone.
    static void set(Row& row, const std::string& field, const json& value, int step) {
        Versioned& current = row.fields[field];
        if (step > current.step) {
            current = {value, step};
        }
    }

    std::map<std::string, Row> rows;
};

// The live rows of one account, as the server ranks them in its register.
std::vector<json> inRegisterOrder(std::vector<json> rows) {
    // Orders by date, then money in before money out, then created_at, with the id as the last
    // tie-break. On one date a row of 300 comes before one of -125, whatever their times. A null
    // created_at counts as empty text and sorts ahead of every timestamp.
    const auto key = [](const json& row) {
        return std::make_tuple(row["transaction_date"].get<std::string>(),
                               row["amount"].get<std::int64_t>() > 0 ? 0 : 1,
                               row["created_at"].is_null() ? ""
                                                           : row["created_at"].get<std::string>(),
                               row["id"].get<std::string>());
    };
    std::sort(rows.begin(), rows.end(),
              [&](const json& a, const json& b) { return key(a) < key(b); });
    return rows;
}

} // namespace

class ConvergenceTest : public CompanionServerTest {
protected:
    // One round: a new owner, three new computers, `steps` random steps, then final syncs.
    void runRound(std::uint32_t seed, int steps);

private:
    // `online` is the test's own flag. It only makes the random sync steps of this computer do
    // nothing; the final syncs ignore it.
    struct Computer {
        Device device;
        bool online = true;
    };

    // `number` also serves as the model's clock and goes into the values written, so it must rise
    // from step to step.
    void step(std::mt19937& random, int number);
    // A live row of the register of the computer in use, at random; none when it has none.
    std::optional<std::string> someLiveRow(std::mt19937& random);
    void checkConverged();

    std::vector<Computer> computers;
    std::vector<std::string> accounts;
    ReferenceModel model;
    std::ostringstream steps;
};

// Each round starts with empty folders named after the seed, a new owner and an empty model, so
// nothing from an earlier round on the same server and database can mix in.
void ConvergenceTest::runRound(std::uint32_t seed, int stepCount) {
    const auto folder = root / ("round-" + std::to_string(seed));
    computers.clear();
    for (const char* name : {"a", "b", "c"}) {
        computers.push_back({Device(folder / name)});
    }
    model = ReferenceModel();
    steps.str("");
    std::string email;
    const std::string ownerId = createOwner(email);
    for (const auto& computer : computers) {
        computer.device.use();
        computer.device.pointAt(server->baseUrl());
        computer.device.signIn(ownerId, password);
    }
    computers[0].device.use();
    accounts = {computers[0].device.addAccount("One"), computers[0].device.addAccount("Two")};
    // The first computer made the accounts and syncs first, which uploads them before the other
    // two download. All three must know both accounts before the random steps, because any of them
    // may add rows to either.
    for (const auto& computer : computers) {
        sync(computer.device);
    }

    // One generator feeds every choice, so an added, dropped or reordered draw changes all later
    // steps of a given seed.
    std::mt19937 random(seed);
    for (int number = 1; number <= stepCount; ++number) {
        step(random, number);
    }
    // One pass is not enough: the first computer syncs before the others have sent their last
    // changes. After the first pass the server has everything, and the second brings it to all
    // three.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& computer : computers) {
            sync(computer.device);
        }
    }
    checkConverged();
    // A failed ASSERT in checkConverged leaves only that function, so the log of steps is still
    // printed here.
    if (HasFailure()) {
        ADD_FAILURE() << "seed " << seed << ", steps:\n" << steps.str();
    }
}

// Reads the register of whichever computer is in use, so the caller must have called use() on the
// right one. Rows are gathered account by account.
std::optional<std::string> ConvergenceTest::someLiveRow(std::mt19937& random) {
    std::vector<std::string> live;
    for (const auto& account : accounts) {
        for (const auto& line : LocalDbService::getLocalTransactions(account)) {
            live.push_back(line.id);
        }
    }
    // This must come before the size is used below, where 0 - 1 would wrap to a huge index.
    if (live.empty()) {
        return std::nullopt;
    }
    // Half the time one of the register's first rows, so that computers often change the same
    // rows before they see each other's changes.
    const bool hot = std::uniform_int_distribution<int>(0, 1)(random) == 0;
    // `last` is the highest index that may be drawn. With 10 rows it is 2 for a hot pick and 9
    // otherwise; with only 2 rows it is 1 either way.
    const std::size_t last = hot ? std::min<std::size_t>(live.size(), 3) - 1 : live.size() - 1;
    return live[std::uniform_int_distribution<std::size_t>(0, last)(random)];
}

// Makes one random move on one random computer and repeats it in the model. The paths that change
// a row end with the wait at the bottom; those that change none return early.
void ConvergenceTest::step(std::mt19937& random, int number) {
    const auto pick = [&](int below) {
        return std::uniform_int_distribution<int>(0, below - 1)(random);
    };
    const int which = pick(3);
    Computer& computer = computers[which];
    const Device& device = computer.device;
    device.use();
    // Out of 100 draws, 10 add a row, 5 add a transfer, 55 edit a field, 8 delete, 17 sync and 5
    // switch between online and offline.
    const int kind = pick(100);
    const std::string& account = accounts[pick(2)];
    const std::string date = dates[pick(dates.size())];
    // The size depends on the step: step 12 gives 1200 to 1299, with either sign. No two steps
    // share an amount and none is 0, so an amount edit always changes the row.
    const std::int64_t amount = (pick(2) == 0 ? -1 : 1) * (number * 100 + pick(100));
    steps << number << ": computer " << which << " ";
    if (kind < 10) {
        const std::string payee = "Payee " + std::to_string(number);
        const auto id = device.addRow(account, date, amount, payee);
        // The model has to list the fields that addRow was not given as well, with the values a
        // new row holds, since checkConverged compares all of them.
        model.create(id, "",
                     {{"accountid", account},
                      {"transaction_date", date},
                      {"payee", payee},
                      {"amount", amount},
                      {"category", ""},
                      {"comment", ""},
                      {"checknumber", nullptr},
                      {"clr", nullptr}},
                     number);
        steps << "adds " << id << "\n";
    } else if (kind < 15) {
        const std::string& other = accounts[account == accounts[0] ? 1 : 0];
        const auto [id, partner] = device.addTransfer(account, other, date, amount);
        const json common = {{"transaction_date", date}, {"payee", "Transfer"},
                             {"category", ""},           {"comment", ""},
                             {"checknumber", nullptr},   {"clr", nullptr}};
        json row = common, partnerRow = common;
        row["accountid"] = account;
        row["amount"] = amount;
        partnerRow["accountid"] = other;
        partnerRow["amount"] = -amount;
        // Each row names the other as its partner, so a later change to either one reaches both in
        // the model.
        model.create(id, partner, row, number);
        model.create(partner, id, partnerRow, number);
        steps << "adds transfer " << id << " / " << partner << "\n";
    } else if (kind < 70) {
        const auto id = someLiveRow(random);
        if (!id) {
            steps << "finds no row\n";
            return;
        }
        const auto stored = device.row(*id).value();
        const std::string suffix = std::to_string(number);
        std::string field;
        json value;
        // The model stamps the field with this step whatever it held before, so each case must
        // really change the row. The texts and the check number contain the step, the date is
        // drawn again until it differs, and clr is flipped.
        switch (pick(7)) {
        case 0:
            field = "payee", value = "Payee " + suffix;
            device.edit(*id, [&](TransactionEdit& edit) { edit.payee = value; });
            break;
        case 1:
            field = "amount", value = amount;
            device.edit(*id, [&](TransactionEdit& edit) { edit.amount = amount; });
            break;
        case 2: {
            std::string newDate = date;
            // The list holds five different dates, so at least four of them end this loop.
            while (newDate == stored["transaction_date"]) {
                newDate = dates[pick(dates.size())];
            }
            field = "transaction_date", value = newDate;
            device.edit(*id, [&](TransactionEdit& edit) { edit.transactionDate = newDate; });
            break;
        }
        case 3:
            field = "category", value = "Category " + suffix;
            device.edit(*id, [&](TransactionEdit& edit) { edit.category = value; });
            break;
        case 4:
            field = "comment", value = "Note " + suffix;
            device.edit(*id, [&](TransactionEdit& edit) { edit.comment = value; });
            break;
        case 5:
            field = "checknumber", value = std::to_string(1000 + number);
            device.edit(*id, [&](TransactionEdit& edit) { edit.checknumber = value; });
            break;
        default: {
            // An unmarked row gets "C" and a marked one goes back to null, judged by what this
            // computer has stored, which may be behind the others.
            const bool cleared = stored["clr"].is_null();
            field = "clr", value = cleared ? json("C") : json(nullptr);
            device.setCleared(*id, cleared);
            break;
        }
        }
        model.change(*id, field, value, number);
        steps << "sets " << field << " of " << *id << " to " << value.dump() << "\n";
    } else if (kind < 78) {
        const auto id = someLiveRow(random);
        if (!id) {
            steps << "finds no row\n";
            return;
        }
        device.deleteRow(*id);
        // Only the delete flag changes in the model, here and on a transfer's partner. The other
        // fields keep their values and steps.
        model.change(*id, "is_deleted", true, number);
        steps << "deletes " << *id << "\n";
    } else if (kind < 95) {
        // An offline computer uses up its step without syncing, so its changes pile up and meet
        // those of the others later.
        if (computer.online) {
            sync(device);
            steps << "syncs\n";
        } else {
            steps << "is offline\n";
        }
        return;
    } else {
        computer.online = !computer.online;
        steps << (computer.online ? "comes online\n" : "goes offline\n");
        return;
    }
    // All three computers run on the clock of this one process. Moving on to the next millisecond
    // gives the next change a later time than this one, which the model's order by step relies on.
    waitForTheNextMillisecond();
}

// Checks in three stages: the server against the model, the server's balances against its own
// rows, then each computer against the server. Together they tie every computer to the model.
void ConvergenceTest::checkConverged() {
    computers[0].device.use();
    const json download = finish(ApiService::getSyncData(std::nullopt));
    std::map<std::string, json> onServer;
    std::map<std::string, std::vector<json>> liveByAccount;
    for (const auto& record : download["transactions"]) {
        const std::string id = record["id"];
        onServer[id] = record;
        const auto expected = model.expected(id);
        // This has to be an ASSERT, because the lines below read through `expected`.
        ASSERT_TRUE(expected) << "the server has a row no computer made: " << id;
        EXPECT_EQ(record["is_deleted"], (*expected)["is_deleted"]) << id;
        // A deleted row is compared by its flag alone, and it stays out of the sums below.
        if (record["is_deleted"] == true) {
            continue;
        }
        liveByAccount[record["accountid"]].push_back(record);
        for (const char* field : valueFields) {
            EXPECT_EQ(record[field], (*expected)[field]) << id << " " << field;
        }
    }
    for (const auto& id : model.ids()) {
        // A row that was added and deleted before its computer synced may never reach the server,
        // so only a live row may not be absent.
        if (!onServer.contains(id)) {
            EXPECT_EQ((*model.expected(id))["is_deleted"], true)
                << "a live row never reached the server: " << id;
        }
    }
    // The server's balances are the running sums of its register.
    for (const auto& account : download["accounts"]) {
        std::int64_t sum = 0;
        // An account without live rows gets an empty list here, so its balance is expected to be
        // 0.
        for (const auto& row : inRegisterOrder(liveByAccount[account["id"]])) {
            sum += row["amount"].get<std::int64_t>();
            EXPECT_EQ(row["balance"], sum) << row["id"];
        }
        EXPECT_EQ(account["current_balance"], sum) << account["name"];
    }
    // Every computer equals the server, its balances included.
    for (std::size_t which = 0; which < computers.size(); ++which) {
        SCOPED_TRACE("computer " + std::to_string(which));
        const Device& device = computers[which].device;
        device.use();
        for (const auto& [id, record] : onServer) {
            const auto stored = device.row(id);
            // Deleted rows must be present as well, even on a computer that did not make them.
            ASSERT_TRUE(stored) << id;
            EXPECT_EQ((*stored)["is_deleted"], record["is_deleted"]) << id;
            if (record["is_deleted"] == true) {
                continue;
            }
            for (const char* field : valueFields) {
                EXPECT_EQ(json((*stored)[field]), record[field]) << id << " " << field;
            }
        }
        // Goes the other way round, from the computer to the server, and so finds rows that only
        // this computer has. Comparing each balance with both the local running sum and the
        // server's also shows up a register kept in a different order.
        for (const auto& [name, account] : device.registers()) {
            std::int64_t sum = 0;
            for (const auto& line : account.lines) {
                // Guards the lookup below, where operator[] would quietly add an empty record for
                // an unknown id.
                ASSERT_TRUE(onServer.contains(line.id)) << line.id;
                sum += line.amount;
                EXPECT_EQ(line.balance, sum) << line.id;
                EXPECT_EQ(line.balance, onServer[line.id]["balance"]) << line.id;
            }
            EXPECT_EQ(account.balance, sum) << name;
        }
    }
}

// By default this runs seeds 1, 2 and 3 with 60 steps each. It stops after the first failed round,
// so the output ends with that round's seed and steps, and that seed can be set as the first one
// to run the round again.
TEST_F(ConvergenceTest, EveryComputerEndsEqualToTheServerAndTheServerToNewestWinsPerField) {
    const std::size_t rounds = fromEnvironment("KORROWIN_CONVERGENCE_ROUNDS", 3);
    const auto firstSeed =
        static_cast<std::uint32_t>(fromEnvironment("KORROWIN_CONVERGENCE_SEED", 1));
    for (std::size_t round = 0; round < rounds; ++round) {
        runRound(firstSeed + static_cast<std::uint32_t>(round), 60);
        if (HasFailure()) {
            break;
        }
    }
}
