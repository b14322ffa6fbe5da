// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_fixture.h"

#include <algorithm>
#include <pqxx/pqxx>
#include <regex>

// Sends batches of transaction operations to the server and checks the outcome through fresh
// downloads, so each check sees stored state and not just the answer to the batch. The tests build
// on the two empty accounts of the base fixture and cover running balances, replays, moves, soft
// deletes, transfers, refused batches and downloads since a given time. The expected balances
// follow one register order: date, then deposits before other rows, then creation time, then id.
class TransactionBatchTest : public TwoAccountsTest {
protected:
    // The live rows of an account in the order of their balances, as id and balance.
    std::vector<std::pair<std::string, std::int64_t>> balances(const std::string& accountId) {
        const auto download = clientFor(owner).download();
        std::vector<std::pair<std::string, std::int64_t>> rows;
        for (const auto& record : download["transactions"]) {
            if (record["accountid"] == accountId && record["is_deleted"] == false) {
                rows.emplace_back(record["id"], record["balance"]);
            }
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return a.second == b.second ? a.first < b.first : a.second < b.second;
        });
        return rows;
    }

    // An account the download lacks makes value() throw, which fails the test instead of passing
    // as a balance of zero.
    std::int64_t currentBalance(const std::string& accountId) {
        return recordWithId(clientFor(owner).download()["accounts"], accountId)
            .value()["current_balance"];
    }
};

// The rows arrive in an order that differs from the register on purpose. Sorted by the register,
// the chain is -500, then -500 + 10000 = 9500, then 9500 - 3000 = 6500, and the zero amount leaves
// 6500.
TEST_F(TransactionBatchTest, ConfirmsEveryQueueIdAndRecalculatesInRegisterOrder) {
    const auto deposit = newId(), payment = newId(), zero = newId(), earlier = newId();
    std::vector<nlohmann::json> operations = {
        createOperation(10, payment, checking, "2024-06-02", -3000),
        createOperation(11, deposit, checking, "2024-06-02", 10000),
        createOperation(12, zero, checking, "2024-06-02", 0),
        createOperation(13, earlier, checking, "2024-06-01", -500)};
    // The deposit was entered after the payment, the zero amount last.
    for (int i = 0; i < 4; ++i) {
        // The payment gets 10:00 and the deposit 11:00, so creation time alone would put the
        // payment first; only the rule for direction gives 9500 and 6500. The row dated 06-01 gets
        // the latest time, 13:00, which shows that the date outranks it.
        operations[i]["payload"]["created_at"] = "2024-06-02T1" + std::to_string(i) + ":00:00.000";
    }
    const auto answer = sendBatch(clientFor(owner), operations);
    EXPECT_EQ(answer["status"], "ok");
    // JSON arrays compare by position, so the ids must come back in the order they were sent.
    EXPECT_EQ(answer["processed_queue_ids"], (nlohmann::json{10, 11, 12, 13}));
    EXPECT_EQ(answer["recalculated_accounts"], (nlohmann::json{checking}));

    // Register order: 06-01 first; on 06-02 the deposit before the payment and the zero amount.
    const auto download = clientFor(owner).download();
    const auto balanceOf = [&](const std::string& id) {
        return recordWithId(download["transactions"], id).value()["balance"].get<std::int64_t>();
    };
    EXPECT_EQ(balanceOf(earlier), -500);
    EXPECT_EQ(balanceOf(deposit), 9500);
    EXPECT_EQ(balanceOf(payment), 6500);
    EXPECT_EQ(balanceOf(zero), 6500);
    EXPECT_EQ(currentBalance(checking), 6500);
}

// Three payments on one day, so date and direction cannot separate them. The amounts 100, 200 and
// 400 give every possible order different running balances, which is why three numbers are enough
// to prove the order.
TEST_F(TransactionBatchTest, SameDateAndDirectionAreOrderedByCreationTimeThenId) {
    auto first = createOperation(1, "b-" + newId(), checking, "2024-06-02", -100);
    // The prefixes fix how the random ids sort. This row sorts before "b-" by id but was created
    // an hour later, so it must still come second: creation time counts before id.
    auto second = createOperation(2, "a-" + newId(), checking, "2024-06-02", -200);
    first["payload"]["created_at"] = "2024-06-02T09:00:00.000";
    second["payload"]["created_at"] = "2024-06-02T10:00:00.000";
    // This one shares its creation time with the second row, so only the id decides, and "a-" goes
    // before "c-".
    auto tie = createOperation(3, "c-" + newId(), checking, "2024-06-02", -400);
    tie["payload"]["created_at"] = "2024-06-02T10:00:00.000";
    // Sent out of order, so neither the position in the batch nor the queue id can produce the
    // expected chain of -100, -300, -700.
    sendBatch(clientFor(owner), {second, first, tie});
    const auto download = clientFor(owner).download();
    const auto balanceOf = [&](const nlohmann::json& operation) {
        return recordWithId(download["transactions"], operation["transaction_id"])
            .value()["balance"]
            .get<std::int64_t>();
    };
    EXPECT_EQ(balanceOf(first), -100);
    EXPECT_EQ(balanceOf(second), -300);
    EXPECT_EQ(balanceOf(tie), -700);
}

// A device that never saw the answer may send its batch again, so a replay has to be accepted and
// must leave the rows as they were.
TEST_F(TransactionBatchTest, ApplyingTheSameBatchTwiceChangesNothingMore) {
    const auto a = newId(), b = newId();
    // Besides a plain create, the batch holds the two lenient cases: an update of an unknown id
    // with a full payload, which creates the row, and a delete of an unknown id, which is
    // confirmed and leaves no row. That is why two rows are expected, with 2500 - 700 = 1800.
    const nlohmann::json batch = {createOperation(1, a, checking, "2024-06-01", 2500),
                                  updateOperation(2, fullPayload(b, checking, "2024-06-03", -700)),
                                  deleteOperation(3, newId())};
    const auto firstAnswer = sendBatch(clientFor(owner), batch);
    const auto afterFirst = clientFor(owner).download();
    const auto secondAnswer = sendBatch(clientFor(owner), batch);
    const auto afterSecond = clientFor(owner).download();
    EXPECT_EQ(firstAnswer["processed_queue_ids"], secondAnswer["processed_queue_ids"]);
    EXPECT_EQ(afterSecond["transactions"].size(), 2u);
    for (const auto& id : {a, b}) {
        // Whole records are compared, so a change to any downloaded field by the second run shows
        // up here.
        auto once = recordWithId(afterFirst["transactions"], id).value();
        auto twice = recordWithId(afterSecond["transactions"], id).value();
        EXPECT_EQ(once, twice) << id;
    }
    EXPECT_EQ(currentBalance(checking), 1800);
}

// Checking starts with 1000 - 300 = 700. Moving the first row out, with a new amount of 1500, must
// correct both accounts: checking falls to -300 and savings rises to 1500.
TEST_F(TransactionBatchTest, UpdatesEditAndMoveRowsAndDeletesAreSoft) {
    const auto a = newId(), b = newId();
    sendBatch(clientFor(owner), {createOperation(1, a, checking, "2024-06-01", 1000),
                                 createOperation(2, b, checking, "2024-06-02", -300)});
    auto moved = fullPayload(a, savings, "2024-06-05", 1500, "Moved");
    moved["clr"] = "C";
    const auto answer = sendBatch(clientFor(owner), {updateOperation(3, moved)});
    // Both the account the row went to and the one it left are recalculated, and the comparison
    // also fixes their order.
    EXPECT_EQ(answer["recalculated_accounts"], (nlohmann::json{savings, checking}));
    EXPECT_EQ(currentBalance(checking), -300);
    EXPECT_EQ(currentBalance(savings), 1500);
    const auto record = recordWithId(clientFor(owner).download()["transactions"], a).value();
    EXPECT_EQ(record["payee"], "Moved");
    EXPECT_EQ(record["clr"], "C");

    sendBatch(clientFor(owner), {deleteOperation(4, b)});
    // The deleted row is still in the download, marked and with a time, so that other devices can
    // learn of the deletion. Only the balance stops counting it.
    const auto deleted = recordWithId(clientFor(owner).download()["transactions"], b).value();
    EXPECT_EQ(deleted["is_deleted"], true);
    EXPECT_FALSE(deleted["deleted_at"].is_null());
    EXPECT_EQ(currentBalance(checking), 0);
}

// A transfer is two rows, one in each account, with opposite amounts. One operation on either row
// must carry over to the other; otherwise the two accounts would disagree about the same money.
TEST_F(TransactionBatchTest, TransfersKeepBothRowsTogether) {
    const auto row = newId(), partner = newId(), group = newId();
    sendBatch(clientFor(owner), {createTransferOperation(1, row, checking, partner, savings, group,
                                                         "2024-06-01", -2500)});
    auto download = clientFor(owner).download();
    auto partnerRecord = recordWithId(download["transactions"], partner).value();
    EXPECT_EQ(partnerRecord["accountid"], savings);
    EXPECT_EQ(partnerRecord["amount"], 2500);
    // Each row carries the name of the account on the other side, so the row in savings says
    // "Checking" and the row in checking says "Savings".
    EXPECT_EQ(partnerRecord["source_transfer_name"], "Checking");
    EXPECT_EQ(partnerRecord["transfer_accountid"], checking);
    EXPECT_EQ(partnerRecord["transaction_type"], "transfer");
    EXPECT_EQ(recordWithId(download["transactions"], row).value()["source_transfer_name"],
              "Savings");
    EXPECT_EQ(currentBalance(savings), 2500);

    // The update names only the row in checking. The partner has to follow by itself: -4000 here
    // becomes 4000 there, with the same new date.
    auto edited = fullPayload(row, checking, "2024-06-09", -4000);
    edited["transfer_accountid"] = savings;
    edited["transfer_group_id"] = group;
    edited["transaction_type"] = "transfer";
    sendBatch(clientFor(owner), {updateOperation(2, edited)});
    partnerRecord = recordWithId(clientFor(owner).download()["transactions"], partner).value();
    EXPECT_EQ(partnerRecord["amount"], 4000);
    EXPECT_EQ(partnerRecord["transaction_date"], "2024-06-09");
    EXPECT_EQ(currentBalance(savings), 4000);

    // This time the operation names the partner, so the test covers the link in both directions:
    // the row in checking must go too, and both balances return to 0.
    sendBatch(clientFor(owner), {deleteOperation(3, partner)});
    download = clientFor(owner).download();
    EXPECT_EQ(recordWithId(download["transactions"], row).value()["is_deleted"], true);
    EXPECT_EQ(recordWithId(download["transactions"], partner).value()["is_deleted"], true);
    EXPECT_EQ(currentBalance(checking), 0);
    EXPECT_EQ(currentBalance(savings), 0);
}

// Nearly every batch pairs a valid operation with a bad second one. The error must point at the
// second, and the valid first one must leave no row behind, which shows that a batch is applied as
// a whole or not at all.
TEST_F(TransactionBatchTest, RefusedBatchesNameTheOperationAndApplyNothing) {
    const auto kept = newId();
    sendBatch(clientFor(owner), {createOperation(1, kept, checking, "2024-06-01", 100)});
    const auto before = clientFor(owner).download();

    // A function and not a value, because each call makes a new transaction id. The repeated queue
    // id case thus differs in its ids and collides on queue_id 5 alone.
    const auto valid = [&] { return createOperation(5, newId(), checking, "2024-06-02", -50); };
    auto fraction = createOperation(6, newId(), checking, "2024-06-02", 0);
    fraction["payload"]["amount"] = 1.5;
    auto badDate = createOperation(6, newId(), checking, "2024-06-02", 0);
    badDate["payload"]["transaction_date"] = "06/02/2024";
    // Without a usable number the message can give only the position, so its expected start is
    // "Operation 2:" with no queue_id in brackets.
    auto textQueueId = createOperation(6, newId(), checking, "2024-06-02", 0);
    textQueueId["queue_id"] = "six";
    // The payload now carries another id than the operation around it, so it would be unclear
    // which row is meant.
    auto otherId = createOperation(6, newId(), checking, "2024-06-02", 0);
    otherId["payload"]["id"] = newId();
    auto unknownAccount = createOperation(6, newId(), newId(), "2024-06-02", 0);
    auto unknownOperation = createOperation(6, newId(), checking, "2024-06-02", 0);
    unknownOperation["operation"] = "merge_transaction";
    // No row has this id, and a payee alone lacks the account, date and amount a new row needs.
    // With a full payload the same operation would create the row.
    auto partialUpdate = updateOperation(6, {{"id", newId()}, {"payee", "Only a payee"}});
    auto payeeNumber = createOperation(6, newId(), checking, "2024-06-02", 0);
    payeeNumber["payload"]["payee"] = 12;
    const auto withClocks = [&](const nlohmann::json& clocks) {
        auto operation = createOperation(6, newId(), checking, "2024-06-02", 0);
        operation["payload"]["field_clocks"] = clocks;
        return operation;
    };
    // A well-formed clock has a time of 15 digits, a counter of 5 digits and a device name, joined
    // by hyphens. The cases below break one part at a time: no counter, a time of 10 digits, and a
    // capital letter in the device.
    const std::string clock = "000001718000000-00000-device";
    auto textOperationId = createOperation(6, newId(), checking, "2024-06-02", 0);
    textOperationId["payload"]["operation_id"] = 7;

    struct Case {
        const char* what;
        std::string body;
        std::string reasonStart;
    };
    const auto batchOf = [&](const nlohmann::json& second) {
        return batchBody({valid(), second}).dump();
    };
    // Positions in the messages count from 1, so the bad second element is "Operation 2". The
    // first three bodies fail before there is an operation to name, and their messages speak of
    // the request or the batch.
    const std::vector<Case> cases{
        {"not JSON", "{\"operations\": [", "The request body is not valid JSON"},
        {"a list", "[]", "The request body must be a JSON object"},
        {"no operations", "{}", "The batch must have an \"operations\" list"},
        {"operation not an object", batchOf(42), "Operation 2: must be a JSON object"},
        {"fractional amount", batchOf(fraction), "Operation 2 (queue_id 6): \"amount\""},
        {"bad date", batchOf(badDate), "Operation 2 (queue_id 6): \"transaction_date\""},
        {"text queue id", batchOf(textQueueId), "Operation 2: \"queue_id\""},
        {"payload for another id", batchOf(otherId), "Operation 2 (queue_id 6): the payload"},
        {"unknown account", batchOf(unknownAccount), "Operation 2 (queue_id 6): account"},
        {"unknown operation", batchOf(unknownOperation),
         "Operation 2 (queue_id 6): unknown operation \"merge_transaction\""},
        {"update of a missing id without a full payload", batchOf(partialUpdate),
         "Operation 2 (queue_id 6): transaction"},
        {"payee of the wrong kind", batchOf(payeeNumber), "Operation 2 (queue_id 6): \"payee\""},
        {"clocks not an object", batchOf(withClocks(nlohmann::json::array({clock}))),
         "Operation 2 (queue_id 6): \"field_clocks\" must be"},
        {"clock of no field", batchOf(withClocks({{"balance", clock}})),
         "Operation 2 (queue_id 6): \"field_clocks\" names a field"},
        {"clock not text", batchOf(withClocks({{"payee", 17}})),
         "Operation 2 (queue_id 6): the clock of \"payee\""},
        {"clock without its counter", batchOf(withClocks({{"payee", "000001718000000-device"}})),
         "Operation 2 (queue_id 6): the clock of \"payee\""},
        {"clock with a short time", batchOf(withClocks({{"payee", "1718000000-00000-device"}})),
         "Operation 2 (queue_id 6): the clock of \"payee\""},
        {"clock of an upper-case device",
         batchOf(withClocks({{"payee", "000001718000000-00000-Device"}})),
         "Operation 2 (queue_id 6): the clock of \"payee\""},
        {"operation id not text", batchOf(textOperationId),
         "Operation 2 (queue_id 6): \"operation_id\""},
        {"repeated queue id", batchBody({valid(), valid()}).dump(),
         "Operation 2 (queue_id 5): the queue_id appears twice"},
    };
    for (const auto& [what, body, reasonStart] : cases) {
        // Posted as raw text, since a body that is not valid JSON could not be passed as a JSON
        // value.
        const auto answer = clientFor(owner).postText("/sync/transactions/batch", body);
        EXPECT_EQ(answer.status, 400) << what;
        // Looking backwards from position 0 finds the text only at the very start, so this is a
        // prefix test that leaves the rest of the message free to change.
        EXPECT_EQ(answer.body.rfind(reasonStart, 0), 0u) << what << ": " << answer.body;
    }
    // Checked once after all the cases: a row left by any of them would make the lists differ.
    EXPECT_EQ(clientFor(owner).download()["transactions"], before["transactions"]);
}

// A device passes the server_time of one download as the since of the next. The bound is
// exclusive: with nothing new the list is empty, and after one more create it holds that row
// alone.
TEST_F(TransactionBatchTest, ServerTimeAndSinceReturnOnlyLaterChanges) {
    const auto first = newId(), second = newId();
    sendBatch(clientFor(owner), {createOperation(1, first, checking, "2024-06-01", 100)});
    const auto everything = clientFor(owner).download();
    const std::string time = everything["server_time"];
    // With a fixed width, six decimals and always Z, these texts sort as the times do, which the
    // later comparison of two server times as strings depends on.
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)")))
        << time;
    EXPECT_TRUE(clientFor(owner).download(time)["transactions"].empty());

    sendBatch(clientFor(owner), {createOperation(2, second, checking, "2024-06-01", 100)});
    const auto later = clientFor(owner).download(time);
    ASSERT_EQ(later["transactions"].size(), 1u);
    EXPECT_EQ(later["transactions"][0]["id"], second);
    EXPECT_GT(later["server_time"].get<std::string>(), time);
    // An empty since asks for everything.
    EXPECT_EQ(clientFor(owner).download("")["transactions"].size(), 2u);
    // The first value is no time at all; the next has the right shape but month 13 and hour 99.
    // Both are refused, not read as a request for everything.
    EXPECT_EQ(clientFor(owner).get("/sync?since=yesterday").status, 400);
    EXPECT_EQ(clientFor(owner).get("/sync?since=2024-13-45T99:00:00Z").status, 400);
}

// The server time a download hands out is the next download's "since". Were it not kept, a
// database clock stepping back would stamp a later change before it, and that change would never
// be downloaded.
TEST_F(TransactionBatchTest, TheServerTimeHandedOutIsKeptSoLaterChangesComeAfterIt) {
    const std::string handedOut = clientFor(owner).download()["server_time"];
    pqxx::connection connection(sharedDatabaseUrl());
    // Read straight from the owner's row, with the comparison left to PostgreSQL so that no time
    // text is parsed here. Nothing is written, so the transaction can end without a commit.
    pqxx::work transaction(connection);
    EXPECT_TRUE(transaction
                    .exec_params1("SELECT last_change_at >= $2::timestamptz FROM owners "
                                  "WHERE id = $1",
                                  owner.id, handedOut)[0]
                    .as<bool>());
}

// A row can enter an account in three ways: as a new row, as the partner of a transfer, or by an
// update that changes its account. Each must be refused once the account is deleted.
TEST_F(TransactionBatchTest, NoRowIsWrittenIntoADeletedAccount) {
    const auto kept = newId();
    sendBatch(clientFor(owner), {createOperation(1, kept, checking, "2024-06-01", 100)});
    ASSERT_EQ(clientFor(owner).del("/account/" + savings).status, 200);
    // Taken after the account is deleted, so the final comparison covers only what the refused
    // batches did.
    const auto before = clientFor(owner).download();

    // Date and amount equal those of the stored row, so the account is the only reason to refuse
    // this update.
    auto moved = fullPayload(kept, savings, "2024-06-01", 100);
    const std::vector<std::pair<const char*, nlohmann::json>> cases{
        {"new row", createOperation(2, newId(), savings, "2024-06-02", 5)},
        {"transfer into it", createTransferOperation(2, newId(), checking, newId(), savings,
                                                     newId(), "2024-06-02", -5)},
        {"row moved into it", updateOperation(2, moved)},
    };
    for (const auto& [what, operation] : cases) {
        const auto answer =
            clientFor(owner).post("/sync/transactions/batch", batchBody({operation}));
        EXPECT_EQ(answer.status, 400) << what;
        // The message must mention the deletion, which tells this refusal apart from other answers
        // with status 400.
        EXPECT_NE(answer.body.find("deleted"), std::string::npos) << what << ": " << answer.body;
    }
    EXPECT_EQ(clientFor(owner).download()["transactions"], before["transactions"]);
}
