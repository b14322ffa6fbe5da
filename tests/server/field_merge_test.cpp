// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/db/housekeeping.h"
#include "core/db/session.h"
#include "server_fixture.h"

#include <cstdio>
#include <pqxx/pqxx>

using korrowin::server::db::Session;

namespace {
// A field clock as the devices write it.
std::string clockAt(long long milliseconds, const std::string& device = "device-a",
                    int counter = 0) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%015lld-%05d-", milliseconds, counter);
    return prefix + device;
}

// An update as the program sends it: the whole row, and the clocks of the fields it changed.
nlohmann::json clockedUpdate(std::int64_t queueId, nlohmann::json payload,
                             const nlohmann::json& clocks, const std::string& operationId = "") {
    payload["field_clocks"] = clocks;
    payload["operation_id"] = operationId.empty() ? newId() : operationId;
    return updateOperation(queueId, payload);
}

// The answer's "superseded" for one row.
nlohmann::json supersededOf(const std::string& id, const std::vector<std::string>& fields) {
    const nlohmann::json entry = {{"id", id}, {"fields", fields}};
    return nlohmann::json::array({entry});
}

nlohmann::json clockedDelete(std::int64_t queueId, const std::string& id,
                             const std::string& clock) {
    auto operation = deleteOperation(queueId, id);
    operation["payload"]["field_clocks"] = {{"is_deleted", clock}};
    operation["payload"]["operation_id"] = newId();
    return operation;
}
} // namespace

class FieldMergeTest : public TwoAccountsTest {
protected:
    // The create of a row by a device at clock 1000 (ms) with payee "Lunch" and amount -2000.
    static nlohmann::json clockedCreate(const std::string& id, const std::string& accountId) {
        auto create = createOperation(1, id, accountId, "2024-06-01", -2000, "Lunch");
        create["payload"]["field_clocks"] = {{"accountid", clockAt(1000)},
                                             {"transaction_date", clockAt(1000)},
                                             {"payee", clockAt(1000)},
                                             {"amount", clockAt(1000)}};
        create["payload"]["operation_id"] = newId();
        return create;
    }

    std::string clockedRow(const std::string& accountId) {
        const auto id = newId();
        sendBatch(clientFor(owner), {clockedCreate(id, accountId)});
        return id;
    }

    nlohmann::json row(const std::string& id) {
        return recordWithId(clientFor(owner).download()["transactions"], id).value();
    }
};

// Two devices change one row, each sending its whole row: fields the other did not change stay
// as the other left them, and of one field the change with the newer clock stays, whichever
// arrives last. The batch that loses a field is told which.
TEST_F(FieldMergeTest, EachFieldKeepsItsNewestChangeWhateverTheOrderOfArrival) {
    struct Case {
        const char* what;
        bool payeeEditFirst;
        long long payeeClock;
        long long secondPayeeClock;
        const char* payeeAfter;
    };
    const std::vector<Case> cases{
        {"payee, then amount", true, 3000, 0, "Lunch with Ann"},
        {"amount, then payee", false, 3000, 0, "Lunch with Ann"},
        {"newer payee first, older last", true, 3000, 2000, "Lunch with Ann"},
        {"older payee first, newer last", true, 2000, 3000, "Lunch with Ben"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in an account of its own, whose balance is the row's alone.
        const auto account = newId();
        createAccount(clientFor(owner), account, c.what);
        const auto id = clockedRow(account);
        const auto payeeEdit =
            clockedUpdate(2, fullPayload(id, account, "2024-06-01", -2000, "Lunch with Ann"),
                          {{"payee", clockAt(c.payeeClock, "device-a")}});
        // The other device changed the amount (and, in the last cases, the payee too).
        nlohmann::json otherClocks = {{"amount", clockAt(2500, "device-b")}};
        if (c.secondPayeeClock) {
            otherClocks["payee"] = clockAt(c.secondPayeeClock, "device-b");
        }
        const auto otherEdit = clockedUpdate(
            3, fullPayload(id, account, "2024-06-01", -2450, "Lunch with Ben"), otherClocks);

        auto firstAnswer = sendBatch(clientFor(owner), {c.payeeEditFirst ? payeeEdit : otherEdit});
        auto lastAnswer = sendBatch(clientFor(owner), {c.payeeEditFirst ? otherEdit : payeeEdit});

        auto stored = row(id);
        EXPECT_EQ(stored["payee"], c.payeeAfter);
        EXPECT_EQ(stored["amount"], -2450);
        EXPECT_EQ(stored["balance"], -2450);
        EXPECT_EQ(firstAnswer["superseded"], nlohmann::json::array());
        const bool lastLostThePayee = c.secondPayeeClock == 2000;
        EXPECT_EQ(lastAnswer["superseded"],
                  lastLostThePayee ? supersededOf(id, {"payee"}) : nlohmann::json::array());
        const bool newerIsB = c.secondPayeeClock == 3000;
        EXPECT_EQ(stored["field_clocks"]["payee"],
                  newerIsB ? clockAt(3000, "device-b") : clockAt(3000, "device-a"));
        EXPECT_EQ(stored["field_clocks"]["amount"], clockAt(2500, "device-b"));
    }
}

// A delete is the field "is_deleted": an edit of other fields made before the device saw the
// delete changes the deleted row's fields but leaves it deleted; a newer "is_deleted": false
// brings it back, and a delete older than that is told it lost.
TEST_F(FieldMergeTest, ADeleteIsAFieldThatOnlyANewerChangeOfItUndoes) {
    const auto id = clockedRow(checking);
    sendBatch(clientFor(owner), {clockedDelete(2, id, clockAt(3000))});
    const auto lateEdit =
        clockedUpdate(3, fullPayload(id, checking, "2024-06-01", -2000, "Lunch with Ann"),
                      {{"payee", clockAt(2000, "device-b")}});
    EXPECT_EQ(sendBatch(clientFor(owner), {lateEdit})["superseded"], nlohmann::json::array());
    EXPECT_EQ(row(id)["is_deleted"], true);
    EXPECT_EQ(row(id)["payee"], "Lunch with Ann");
    EXPECT_EQ(
        recordWithId(clientFor(owner).download()["accounts"], checking).value()["current_balance"],
        0);

    auto undelete = fullPayload(id, checking, "2024-06-01", -2000, "Lunch with Ann");
    undelete["is_deleted"] = false;
    sendBatch(clientFor(owner), {clockedUpdate(4, undelete, {{"is_deleted", clockAt(4000)}})});
    EXPECT_EQ(row(id)["is_deleted"], false);
    EXPECT_TRUE(row(id)["deleted_at"].is_null());

    const auto staleDelete = clockedDelete(5, id, clockAt(3500, "device-b"));
    EXPECT_EQ(sendBatch(clientFor(owner), {staleDelete})["superseded"],
              supersededOf(id, {"is_deleted"}));
    EXPECT_EQ(row(id)["is_deleted"], false);
    EXPECT_EQ(row(id)["balance"], -2000);
}

// An operation sent again under its id changes nothing, even after newer changes, and is still
// confirmed; a create of a known id under a new id merges by its clocks, so it cannot undo a
// newer edit or a delete.
TEST_F(FieldMergeTest, ReplaysAndLateCreatesUndoNothingNewer) {
    const auto id = newId();
    const auto create = clockedCreate(id, checking);
    sendBatch(clientFor(owner), {create});
    sendBatch(clientFor(owner),
              {clockedUpdate(
                  2, fullPayload(id, checking, "2024-06-01", -2450, "Lunch with Ann"),
                  {{"payee", clockAt(2000, "device-b")}, {"amount", clockAt(2000, "device-b")}})});

    auto replay = sendBatch(clientFor(owner), {create});
    EXPECT_EQ(replay["processed_queue_ids"], nlohmann::json{1});
    EXPECT_EQ(replay["superseded"], nlohmann::json::array());
    EXPECT_EQ(row(id)["payee"], "Lunch with Ann");
    EXPECT_EQ(row(id)["amount"], -2450);

    auto late = create;
    late["payload"]["operation_id"] = newId();
    sendBatch(clientFor(owner), {clockedDelete(3, id, clockAt(3000, "device-b"))});
    auto lateAnswer = sendBatch(clientFor(owner), {late});
    EXPECT_EQ(lateAnswer["superseded"], supersededOf(id, {"amount", "payee"}));
    EXPECT_EQ(row(id)["is_deleted"], true);
    EXPECT_EQ(row(id)["payee"], "Lunch with Ann");
}

// A client that sends no clocks writes its rows whole, as before; the fields it changes take the
// server's clock of the change, so that a device's change is newer only when made later.
TEST_F(FieldMergeTest, ChangesWithoutClocksAreWrittenWholeAndTakeTheServersClock) {
    const auto id = clockedRow(checking);
    sendBatch(clientFor(owner),
              {updateOperation(2, fullPayload(id, savings, "2024-06-03", -700, "Old client"))});
    auto stored = row(id);
    EXPECT_EQ(stored["accountid"], savings);
    EXPECT_EQ(stored["payee"], "Old client");
    const std::string serverClock = stored["field_clocks"]["payee"];
    EXPECT_EQ(serverClock.substr(serverClock.size() - 7), "-server");
    EXPECT_GT(serverClock, clockAt(1000));
    EXPECT_EQ(stored["field_clocks"]["amount"], serverClock);

    const auto earlier = clockedUpdate(
        3, fullPayload(id, savings, "2024-06-03", -700, "Made before"), {{"payee", clockAt(2000)}});
    EXPECT_EQ(sendBatch(clientFor(owner), {earlier})["superseded"], supersededOf(id, {"payee"}));
    const auto later = clockedUpdate(4, fullPayload(id, savings, "2024-06-03", -700, "Made after"),
                                     {{"payee", "9" + serverClock.substr(1)}});
    sendBatch(clientFor(owner), {later});
    EXPECT_EQ(row(id)["payee"], "Made after");
    EXPECT_EQ(row(id)["accountid"], savings);
}

// The other row of a transfer takes the clocks of what it mirrors: its date, negated amount and
// delete follow the newest change made through either row.
TEST_F(FieldMergeTest, ATransfersOtherRowMirrorsWithTheSameClocks) {
    const auto row1 = newId(), row2 = newId(), group = newId();
    auto create =
        createTransferOperation(1, row1, checking, row2, savings, group, "2024-06-01", -5000);
    nlohmann::json clocks = nlohmann::json::object();
    for (const char* field : {"accountid", "transfer_accountid", "transaction_date", "payee",
                              "amount", "category", "comment"}) {
        clocks[field] = clockAt(1000);
    }
    create["payload"]["field_clocks"] = clocks;
    create["payload"]["operation_id"] = newId();
    sendBatch(clientFor(owner), {create});
    EXPECT_EQ(row(row2)["field_clocks"]["amount"], clockAt(1000));
    EXPECT_EQ(row(row2)["field_clocks"]["accountid"], clockAt(1000));

    // Device B moves the amount through the other row, later than device A does through the
    // first; A's arrives last and loses, on both rows.
    auto viaPartner = fullPayload(row2, savings, "2024-06-01", 6000);
    sendBatch(clientFor(owner), {clockedUpdate(2, viaPartner, {{"amount", clockAt(3000, "b")}})});
    auto viaFirst = fullPayload(row1, checking, "2024-06-02", -7000);
    auto answer =
        sendBatch(clientFor(owner), {clockedUpdate(3, viaFirst,
                                                   {{"amount", clockAt(2000, "a")},
                                                    {"transaction_date", clockAt(2000, "a")}})});
    EXPECT_EQ(answer["superseded"], supersededOf(row1, {"amount"}));
    EXPECT_EQ(row(row1)["amount"], -6000);
    EXPECT_EQ(row(row2)["amount"], 6000);
    EXPECT_EQ(row(row1)["transaction_date"], "2024-06-02");
    EXPECT_EQ(row(row2)["transaction_date"], "2024-06-02");

    sendBatch(clientFor(owner), {clockedDelete(4, row2, clockAt(4000))});
    EXPECT_EQ(row(row1)["is_deleted"], true);
    EXPECT_EQ(row(row2)["is_deleted"], true);
    EXPECT_EQ(row(row1)["field_clocks"]["is_deleted"], clockAt(4000));
}

// Housekeeping forgets applied operations after 30 days, and not before.
TEST_F(FieldMergeTest, HousekeepingForgetsAppliedOperationsAfterThirtyDays) {
    Session session(sharedDatabaseUrl());
    const auto recent = newId(), old = newId();
    {
        pqxx::work transaction(session.connection());
        for (const auto& [id, days] : {std::pair{recent, 29}, std::pair{old, 31}}) {
            transaction.exec_params("INSERT INTO applied_operations VALUES "
                                    "($1::uuid, $2, clock_timestamp() - $3 * interval '1 day')",
                                    owner.id, id, days);
        }
        transaction.commit();
    }
    korrowin::server::db::removeExpiredRecords(session, std::chrono::hours(1));
    pqxx::work transaction(session.connection());
    const auto kept = transaction.exec_params(
        "SELECT operation_id FROM applied_operations WHERE owner_id = $1::uuid "
        "AND operation_id IN ($2, $3)",
        owner.id, recent, old);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0][0].as<std::string>(), recent);
}
