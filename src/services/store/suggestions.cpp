// SPDX-License-Identifier: GPL-3.0-or-later
// The typing suggestions of the transaction dialog: the payees, comments and categories of the
// last 18 months.
//
// Each list is a grouping over every recent row of every account, about a tenth of a second at a
// million rows even with the date index. The lists are kept once read, and read again only once
// the database may have changed or the 18 months have moved on by a day, so that the dialog opens
// at once on the many occasions in between.

#include "services/store/local_db_service.h"
#include "services/store/write_generation.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <map>
#include <mutex>
#include <sqlite3.h>

namespace {

constexpr const char* earliestDateSql = "SELECT date('now', '-18 months')";

struct ReadStamp {
    std::uint64_t writeGeneration = 0;
    std::string earliestDate;
    bool operator==(const ReadStamp&) const = default;
};

struct KeptList {
    ReadStamp stamp;
    std::vector<std::string> texts;
};

std::mutex keptListsMutex;
std::map<std::string, KeptList> keptLists; // by column

std::vector<std::string> readSuggestions(const std::string& column) {
    const std::string trimmedColumn = "TRIM(" + column + ")";
    SQLite::Statement query(
        LocalDbService::database(),
        "SELECT MIN(" + trimmedColumn + ") AS " + column +
            " FROM transactions WHERE is_deleted = 0 AND " + column + " IS NOT NULL AND " +
            trimmedColumn + " <> '' AND transaction_date >= date('now', '-18 months') GROUP BY " +
            "LOWER(" + trimmedColumn + ") ORDER BY " + column + " COLLATE NOCASE");
    std::vector<std::string> suggestions;
    while (query.executeStep()) {
        suggestions.push_back(query.getColumn(0).getString());
    }
    return suggestions;
}

std::optional<ReadStamp> stampBeforeReading(SQLite::Database& db) {
    // Inside an open transaction the read would see writes that may yet be rolled back, which
    // leave no commit behind to mark the kept list as old.
    const auto generation = store::writeGeneration();
    if (!generation || !sqlite3_get_autocommit(db.getHandle())) {
        return std::nullopt;
    }
    return ReadStamp{*generation, db.execAndGet(earliestDateSql).getString()};
}

std::vector<std::string> suggestionsFrom(const std::string& column) {
    const auto stamp = stampBeforeReading(LocalDbService::database());
    if (stamp) {
        const std::lock_guard lock(keptListsMutex);
        const auto kept = keptLists.find(column);
        if (kept != keptLists.end() && kept->second.stamp == *stamp) {
            return kept->second.texts;
        }
    }
    auto texts = readSuggestions(column);
    if (stamp) {
        const std::lock_guard lock(keptListsMutex);
        keptLists[column] = {*stamp, texts};
    }
    return texts;
}

} // namespace

std::vector<std::string> LocalDbService::getPayeeSuggestions() {
    return suggestionsFrom("payee");
}

std::vector<std::string> LocalDbService::getCommentSuggestions() {
    return suggestionsFrom("comment");
}

std::vector<std::string> LocalDbService::getCategorySuggestions() {
    return suggestionsFrom("category");
}
