// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/payee_categories.h"

#include "common/text.h"
#include "import/duplicate_detection.h"
#include "services/store/local_db_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <map>

// Works out which category goes with each payee and offers it for imported rows. Counts come from
// readPayeeCategoryCounts, mostFrequentCategories merges spellings and picks one category per
// payee, and suggestedCategories looks each row up in the result. Both of the latter key by
// normalisedPayee; if one of them changed its key, the lookups would miss.
PayeeCategories mostFrequentCategories(const std::vector<PayeeCategoryCount>& counts) {
    // Payees written in different ways add up before the most frequent is chosen; the ordered
    // map walks the categories alphabetically, so the first of equal counts stays.
    std::unordered_map<std::string, std::map<std::string, std::int64_t>> byPayee;
    for (const auto& count : counts) {
        const std::string payee = normalisedPayee(count.payee);
        const std::string category = trimmed(count.category);
        if (!payee.empty() && !category.empty()) {
            byPayee[payee][category] += count.rows;
        }
    }
    PayeeCategories chosen;
    for (const auto& [payee, categories] : byPayee) {
        // A payee enters byPayee only together with a category, so begin() is a real entry.
        auto best = categories.begin();
        for (auto it = categories.begin(); it != categories.end(); ++it) {
            best = it->second > best->second ? it : best;
        }
        chosen.emplace(payee, best->first);
    }
    return chosen;
}

std::vector<std::optional<std::string>> suggestedCategories(const std::vector<ImportedRow>& rows,
                                                            const PayeeCategories& history) {
    // Sized up front so that offers[i] belongs to rows[i], on the early return as well.
    std::vector<std::optional<std::string>> offers(rows.size());
    if (history.empty()) {
        return offers;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // A category of blanks alone counts as none.
        if ((row.category && !trimmedView(*row.category).empty()) || !row.payee) {
            continue;
        }
        if (const auto found = history.find(normalisedPayee(*row.payee)); found != history.end()) {
            offers[i] = found->second;
        }
    }
    return offers;
}

std::vector<PayeeCategoryCount> readPayeeCategoryCounts() {
    // SQL knows nothing of normalisedPayee, so one payee in several spellings can arrive as
    // several counts, which mostFrequentCategories adds up.
    SQLite::Statement query(LocalDbService::database(),
                            "SELECT payee, category, COUNT(*) FROM transactions "
                            "WHERE is_deleted = 0 AND payee IS NOT NULL AND category IS NOT NULL "
                            "AND TRIM(category) <> '' GROUP BY payee, category");
    std::vector<PayeeCategoryCount> counts;
    while (query.executeStep()) {
        counts.push_back({query.getColumn(0).getString(), query.getColumn(1).getString(),
                          query.getColumn(2).getInt64()});
    }
    return counts;
}
