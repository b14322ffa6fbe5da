// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_fixture.h"

#include <functional>
#include <pqxx/pqxx>

// A batch recalculates an account only from the earliest place it changed. Each step below is a
// batch applied on top of the ones before it; after each, every stored balance must still be the
// running sum of the whole register, as a recalculation of every row would give.
class RunningBalancesTest : public TwoAccountsTest {
protected:
    // The base comes first, as it makes the owner and both accounts. All seed rows then go in one
    // batch, so the later steps start from a register that is already filled.
    void SetUp() override {
        TwoAccountsTest::SetUp();
        std::vector<nlohmann::json> seed;
        for (int day = 1; day <= 9; ++day) {
            // Every third day is a deposit: day 1 gives -1007, day 3 gives 40003. The day is part
            // of each amount, so a row that is missed or counted twice changes the sums.
            const auto amount = day % 3 == 0 ? 40000 + day : -(1000 * day + 7);
            // Queue ids must not collide within the batch: 1 to 9 here, 101 to 109 for savings, 50
            // for the transfer.
            seed.push_back(
                createOperation(day, row(day), checking, date(day), amount, "Row " + date(day)));
            seed.push_back(createOperation(100 + day, newId(), savings, date(day), 500 + day));
        }
        // One operation names both sides: the row in checking and its partner in savings.
        seed.push_back(createTransferOperation(50, transfer, checking, partner, savings, group,
                                               date(4), -2500));
        sendBatch(clientFor(owner), seed);
    }

    // Holds for days 1 to 9 only; 10 would give "2024-03-010".
    static std::string date(int day) { return "2024-03-0" + std::to_string(day); }

    // Makes the id on first use and keeps it. The day is the one the row was seeded with: row(1)
    // is still the same row after a step has moved it to day 8.
    std::string row(int day) {
        auto& id = rows[day];
        if (id.empty()) {
            id = newId();
        }
        return id;
    }

    // An update carries the whole row, so the nulls and the "manual" type from fullPayload must be
    // replaced.
    nlohmann::json transferPayload(const std::string& when, std::int64_t amount) const {
        auto payload = fullPayload(transfer, checking, when, amount, "Transfer");
        payload["transfer_accountid"] = savings;
        payload["transfer_group_id"] = group;
        payload["transaction_type"] = "transfer";
        return payload;
    }

    // Every live row whose stored balance is not the running sum of its account in register
    // order, and every account whose current balance is not the sum of its live rows.
    std::vector<std::string> wrongBalances() const {
        // Reads the tables directly, so the stored values are compared and not what the API
        // answers.
        pqxx::connection connection(sharedDatabaseUrl());
        pqxx::read_transaction read(connection);
        std::vector<std::string> wrong;
        // On one date deposits come before payments. Once row 9 is moved to day 2 with 70, it
        // counts before row 2 with -9, so after the early payment of -1 the balances are 69 and
        // 60. The id at the end makes the order unique; rows that tie would share one running sum.
        for (const auto& r : read.exec_params(
                 "SELECT id, balance, running FROM (SELECT id, balance, sum(amount) OVER "
                 "(PARTITION BY account_id ORDER BY transaction_date, CASE WHEN amount > 0 THEN 0 "
                 "ELSE 1 END, created_at NULLS FIRST, id) AS running FROM transactions "
                 "WHERE owner_id = $1::uuid AND NOT is_deleted) AS t WHERE balance <> running",
                 owner.id)) {
            wrong.push_back("row " + r[0].as<std::string>() + " holds " + r[1].as<std::string>() +
                            ", not " + r[2].as<std::string>());
        }
        // Without coalesce an account with no live rows would compare with NULL and never be
        // reported.
        for (const auto& r : read.exec_params(
                 "SELECT a.id, a.current_balance FROM accounts a WHERE a.owner_id = $1::uuid "
                 "AND a.current_balance <> (SELECT coalesce(sum(amount), 0) FROM transactions t "
                 "WHERE t.owner_id = a.owner_id AND t.account_id = a.id AND NOT t.is_deleted)",
                 owner.id)) {
            wrong.push_back("account " + r[0].as<std::string>() + " holds " +
                            r[1].as<std::string>());
        }
        return wrong;
    }

    std::map<int, std::string> rows;
    const std::string transfer = newId(), partner = newId(), group = newId();
};

TEST_F(RunningBalancesTest, EveryStoredBalanceIsTheRunningSumAfterEachBatch) {
    // Checks the seed by itself, so that an error in it is not blamed on the first step.
    ASSERT_EQ(wrongBalances(), std::vector<std::string>{});
    struct Step {
        const char* what;
        // Built only when the step runs, so queue ids are drawn in the order the batches are sent.
        std::function<std::vector<nlohmann::json>()> operations;
    };
    std::int64_t queueId = 1000;
    const auto update = [&](int day, const std::string& account, const std::string& when,
                            std::int64_t amount) {
        return updateOperation(++queueId, fullPayload(row(day), account, when, amount));
    };
    const std::vector<Step> steps{
        {"a payment before every row",
         [&] {
             return std::vector{createOperation(++queueId, newId(), checking, "2024-02-28", -1)};
         }},
        {"the amount of an old row", [&] { return std::vector{update(2, checking, date(2), -9)}; }},
        {"an old row moved later", [&] { return std::vector{update(1, checking, date(8), -3)}; }},
        {"a late row moved earlier", [&] { return std::vector{update(9, checking, date(2), 70)}; }},
        {"a payment turned into a deposit on its own date",
         [&] { return std::vector{update(5, checking, date(5), 5005)}; }},
        {"a row in the middle deleted",
         [&] { return std::vector{deleteOperation(++queueId, row(6))}; }},
        {"a row moved to the other account, before everything there",
         [&] { return std::vector{update(7, savings, "2024-02-01", -123)}; }},
        {"a transfer moved later: its partner leaves an earlier date in the other account",
         [&] { return std::vector{updateOperation(++queueId, transferPayload(date(8), -2600))}; }},
        {"several places in one batch",
         [&] {
             // The earliest change in checking, row 8 moved to 27 February, stands last, so the
             // recalculation cannot start from the first operation's date.
             return std::vector{createOperation(++queueId, newId(), checking, date(9), 1),
                                update(3, checking, date(3), -30003),
                                deleteOperation(++queueId, row(4)),
                                update(8, checking, "2024-02-27", 88)};
         }},
        {"a transfer deleted from its partner's side",
         [&] { return std::vector{deleteOperation(++queueId, partner)}; }},
    };
    for (const auto& step : steps) {
        // Steps are not undone, so a balance left wrong by one can also show up after those that
        // follow.
        sendBatch(clientFor(owner), step.operations());
        EXPECT_EQ(wrongBalances(), std::vector<std::string>{}) << step.what;
    }
}
