// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"
#include "core/sync/change_stamp.h"
#include "core/sync/transaction_row.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korrowin::server::sync {

// The rows a batch can reach, read with one statement for its ids and one for their transfer
// groups, changed here operation by operation in the order sent, and written back with one
// statement: a batch costs a handful of statements whatever its size. Each change does what the
// statement of one row did, so a later operation sees what an earlier one of the batch wrote.
class BatchRows {
public:
    // Reads the owner's rows with these ids, and every row of their transfer groups and of the
    // groups named in `groups`.
    void load(db::Session& session, pqxx::work& transaction, const std::string& ownerId,
              const std::vector<std::string>& ids, std::vector<std::string> groups);

    // The row as the batch has it so far; none when it does not exist.
    std::optional<TransactionRow> find(const std::string& id) const;
    // Inserts or replaces the row; a new row starts with balance 0 until the recalculation.
    void save(const TransactionRow& row);
    // The ids of the other rows of the row's transfer group, deleted ones included.
    std::vector<std::string> partnersOf(const TransactionRow& row) const;
    // Gives the other live rows of the row's transfer group its date and the negated amount, as
    // the program does locally, with the clock of a change that came without clocks.
    void mirrorOntoPartners(const TransactionRow& row, const ChangeStamp& stamp);
    // Marks the row deleted, with every live row of its transfer group, as a change that came
    // without clocks.
    void softDelete(const TransactionRow& row, const ChangeStamp& stamp);

    // Each account a change reached, in the order first reached, with the earliest date in it
    // that a changed row had before a change or has after it: from there on its balances move.
    struct Reach {
        std::string accountId;
        std::string fromDate;
    };
    const std::vector<Reach>& reach() const { return reached; }
    // Writes every row the batch changed, stamped.
    void write(db::Session& session, pqxx::work& transaction, const std::string& ownerId,
               const ChangeStamp& stamp) const;

private:
    struct Entry {
        std::optional<TransactionRow> row; // none: no such row
        bool changed = false;
    };
    void change(Entry& entry, const TransactionRow& row);
    void reachRow(const TransactionRow& row);

    std::map<std::string, Entry> rows;
    std::vector<Reach> reached;
};

} // namespace korrowin::server::sync
