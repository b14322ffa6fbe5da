// SPDX-License-Identifier: GPL-3.0-or-later

#include "uploading_device.h"

#include "import/random_uuid.h"
#include "models/account.h"
#include "models/transaction_edit.h"
#include "rules/register_row_actions.h"
#include "rules/transaction_save.h"

#include <algorithm>

namespace {
// TransactionBatch::maximumSize, the most items the program puts in one batch.
constexpr std::size_t batchLimit = 50;
const std::string rowDate = "2024-06-15";
// Rows and edits share this date and these texts, so an edit differs from the row it changes in
// its amount alone.
const TransactionFieldTexts rowTexts{
    .payee = "Payee", .category = "Rent", .comment = "From a test"};

nlohmann::ordered_json batchOperation(std::int64_t queueId, const char* operation,
                                      const std::string& transactionId,
                                      nlohmann::ordered_json payload) {
    // The ordered JSON type keeps the keys in the order they are inserted here.
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["queue_id"] = queueId;
    item["operation"] = operation;
    item["transaction_id"] = transactionId;
    item["payload"] = std::move(payload);
    return item;
}
} // namespace

UploadingDevice::UploadingDevice(ApiClient client, std::vector<std::string> accountIds,
                                 unsigned seed)
    : client(std::move(client))
    , accountIds(std::move(accountIds))
    , random(seed) {}

// One draw in five (0) edits an uploaded row, one (1) makes a transfer and three (2 to 4) make a
// plain row. A 0 while nothing is editable yet becomes a plain row as well, so the first change is
// always a new row.
void UploadingDevice::makeChange() {
    const int kind = std::uniform_int_distribution<int>(0, 4)(random);
    if (kind == 0 && !editable.empty()) {
        const std::size_t pick =
            std::uniform_int_distribution<std::size_t>(0, editable.size() - 1)(random);
        const std::string rowId = editable[pick];
        // The row is out of the list until `upload` has its edit confirmed, so a row never has two
        // changes waiting in the queue.
        editable.erase(editable.begin() + static_cast<std::ptrdiff_t>(pick));
        queueEdit(rowId);
        return;
    }
    queueNewRow(kind == 1);
}

void UploadingDevice::queueNewRow(bool transfer) {
    // Shuffling and taking the first two entries gives a transfer two different positions in the
    // list. The list must hold at least one account, and at least two once a transfer is drawn.
    std::shuffle(accountIds.begin(), accountIds.end(), random);
    const Account account{.id = accountIds[0], .name = "From", .accountType = "checking"};
    const std::optional<Account> transferAccount =
        transfer
            ? std::optional(Account{.id = accountIds[1], .name = "To", .accountType = "checking"})
            : std::nullopt;
    const NewTransactionIds ids{.row = randomUuid(),
                                .transferGroup = transfer ? randomUuid() : "",
                                .partner = transfer ? randomUuid() : ""};
    const std::int64_t amount = std::uniform_int_distribution<std::int64_t>(-50000, 50000)(random);
    // The ids are drawn before the rows are built, so the payload and the bookkeeping below name
    // the same rows.
    const NewTransactionRows rows =
        newTransactionRows(rowTexts, rowDate, amount, account, transferAccount, ids);

    const std::int64_t queueId = nextQueueId++;
    // The payload is built once and stored with its queue id, so a repeated upload sends the same
    // content instead of drawing new values. A transfer leaves `editableRow` empty, which keeps
    // both of its rows from being picked for an edit later.
    queue.push_back({.queueId = queueId,
                     .operation = batchOperation(queueId, "create_transaction", ids.row,
                                                 newTransactionPayload(rows)),
                     .editableRow = transfer ? "" : ids.row});
    // A transfer is one queue item but two rows, and each is recorded under its own id and
    // account. The amounts are read from the finished rows, so the partner gets whatever the rules
    // gave it.
    for (const auto* row : {&rows.row, rows.partner ? &*rows.partner : nullptr}) {
        if (row != nullptr) {
            amounts[row->id] = row->amount;
            accountOfRow[row->id] = row->accountId;
        }
    }
}

void UploadingDevice::queueEdit(const std::string& rowId) {
    const std::int64_t amount = std::uniform_int_distribution<std::int64_t>(-50000, 50000)(random);
    const TransactionEdit edit{.id = rowId,
                               .transactionDate = rowDate,
                               .checknumber = std::nullopt,
                               .payee = rowTexts.payee,
                               .amount = amount,
                               .category = rowTexts.category,
                               .comment = rowTexts.comment,
                               .clr = std::nullopt};
    // The expected amount changes as soon as the edit is queued, so it runs ahead of the server
    // until the upload is confirmed. The account entry stays, as an edit does not move the row.
    amounts[rowId] = amount;
    const std::int64_t queueId = nextQueueId++;
    queue.push_back({.queueId = queueId,
                     .operation = batchOperation(queueId, "update_transaction", rowId,
                                                 transactionUpdatePayload(edit)),
                     .editableRow = rowId});
}

bool UploadingDevice::upload() {
    // With 120 items queued, three confirmed uploads take 50, 50 and 20.
    const std::size_t count = std::min(queue.size(), batchLimit);
    // An empty queue counts as success without a request.
    if (count == 0) {
        return true;
    }
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["operations"] = nlohmann::ordered_json::array();
    std::vector<std::int64_t> sent;
    for (std::size_t i = 0; i < count; ++i) {
        body["operations"].push_back(queue[i].operation);
        sent.push_back(queue[i].queueId);
    }
    try {
        const auto answer = client.postText("/sync/transactions/batch", body.dump());
        // A refused answer and a missing one both return before the queue is touched, so the same
        // items are still at its front for the next attempt.
        if (!confirms(answer, sent)) {
            failure = std::to_string(answer.status) + " " + answer.body;
            return false;
        }
    } catch (const std::runtime_error& noAnswer) {
        failure = noAnswer.what();
        return false;
    }
    // Nothing joins the queue during the call, so its first `count` items are exactly those sent.
    // Each row is noted as editable before its item is popped, and from then on `makeChange` may
    // pick it again.
    for (std::size_t i = 0; i < count; ++i) {
        if (!queue.front().editableRow.empty()) {
            editable.push_back(queue.front().editableRow);
        }
        queue.pop_front();
    }
    return true;
}

// As TransactionBatch::flush judges an answer: any success status, "status": "ok", and
// exactly the sent queue ids.
bool UploadingDevice::confirms(const ApiClient::Answer& answer,
                               std::vector<std::int64_t> sent) const {
    if (answer.status < 200 || answer.status > 299) {
        return false;
    }
    // With exceptions switched off, malformed text gives a discarded value, which is not an object
    // and so fails the next check.
    const auto json = nlohmann::json::parse(answer.body, nullptr, false);
    if (!json.is_object() || json.value("status", "") != "ok" ||
        !json.contains("processed_queue_ids") || !json["processed_queue_ids"].is_array()) {
        return false;
    }
    // Order and repeats in the answer do not matter: for sent ids 1, 2, 3 the answer 3, 1, 1, 2
    // confirms, while 1, 2 or 1, 2, 3, 4 does not. `sent` is a copy, so sorting it leaves the
    // caller's list alone.
    auto confirmed = json["processed_queue_ids"].get<std::vector<std::int64_t>>();
    std::sort(confirmed.begin(), confirmed.end());
    confirmed.erase(std::unique(confirmed.begin(), confirmed.end()), confirmed.end());
    std::sort(sent.begin(), sent.end());
    return confirmed == sent;
}

std::map<std::string, std::int64_t> UploadingDevice::accountTotals() const {
    std::map<std::string, std::int64_t> totals;
    for (const auto& [rowId, amount] : amounts) {
        // `queueNewRow` fills both maps together, so `at` finds an account for each row. Accounts
        // without rows are missing from the result rather than listed with 0, and changes still in
        // the queue are included.
        totals[accountOfRow.at(rowId)] += amount;
    }
    return totals;
}
