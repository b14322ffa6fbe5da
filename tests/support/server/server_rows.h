// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// The rows of the in-memory server (server_model.h) and what the program's uploads do to them, as
// the companion server does it.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

// A row in the download's record form and the tick of the last change that wrote it.
struct StampedRecord {
    nlohmann::json record;
    std::int64_t changedAt = 0;
};

// An upload the companion server would refuse (it answers 400).
struct RefusedUpload : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What one change writes on every row it touches: the tick, and the time a new row or a
// deletion is given when the upload names none.
struct ChangeStamp {
    std::int64_t tick = 0;
    std::string rowTime;
};

class ServerRows {
public:
    using Rows = std::map<std::string, StampedRecord>;

    const Rows& accounts() const { return accountRows; }
    const Rows& transactions() const { return transactionRows; }

    // Creates or replaces the account from the program's account payload; its current balance
    // is computed from its rows.
    void upsertAccount(const nlohmann::json& payload, const std::string& ownerId,
                       const ChangeStamp& stamp);
    // Applies the batch's operations in order, all or none (RefusedUpload), then recalculates
    // every account they touched; returns those accounts in the order first touched. Applying is
    // idempotent: a create of an existing id updates it, a delete of a missing one does nothing.
    // A create that names its partner row writes that row too, an update carries its date and
    // negated amount over to the other row of its transfer, a delete takes the whole pair.
    std::vector<std::string> applyBatch(const nlohmann::json& operations, const ChangeStamp& stamp);
    // A transaction row the server had before the test began (balance recalculated).
    void addTransaction(nlohmann::json record, const ChangeStamp& stamp);

private:
    class BatchApplier;

    // Running balances of the account's live rows in register order, and its current balance;
    // only what moves is written and stamped, so a download brings it to the program.
    void recalculate(const std::string& accountId, const ChangeStamp& stamp);

    Rows accountRows;
    Rows transactionRows;
};
