// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// The queue items of a transfer's two rows. The server gets a transfer only in the create item
// of its first row, which names the other row; a delete of either row deletes both, and an edit
// of either moves the other's date and amount. Each runs inside the caller's queue transaction.
namespace store {

// Sets the synced mark of the row and of the other row of its transfer.
void markTheRowAndItsTransfer(SQLite::Database& db, const std::string& id, bool synced);
// Whether the create item of the row's transfer is still queued: the server has neither row.
bool transferNeverUploaded(SQLite::Database& db, const std::string& id);
// Drops the items of the other row of the row's transfer (the row is being deleted).
void dropItemsOfThePartners(SQLite::Database& db, const std::string& id);
// Brings the other row's item up to date after an edit of the row that changed `changed`,
// clocked `clock`.
void refreshItemsOfThePartners(SQLite::Database& db, const std::string& id, const std::string& now,
                               const std::vector<std::string>& changed, const std::string& clock);
// Drops every item of a transfer deleted before it reached the server, and settles both rows.
void cancelTransfer(SQLite::Database& db, const std::string& id);
// After an edit that changed `changed` was folded into the transfer's create item `create`.
void keepThePartnersOwnTexts(SQLite::Database& db, const nlohmann::ordered_json& create,
                             const std::vector<std::string>& changed, const std::string& now);

} // namespace store
