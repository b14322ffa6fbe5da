// SPDX-License-Identifier: GPL-3.0-or-later
// The running balances a download moved: the places its rows were written at, and the
// recalculation from there once all of it is written.

#include "services/store/downloaded_balances.h"

#include "common/dev_log.h"
#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"
#include "services/store/write_transaction.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <nlohmann/json.hpp>

namespace {
void keepEarliest(std::map<std::string, std::string>& dates, const std::string& accountId,
                  const std::string& date) {
    const auto [earliest, first] = dates.try_emplace(accountId, date);
    if (!first && date < earliest->second) {
        earliest->second = date;
    }
}

// {"<account id>": "<earliest date>", ...}; an unreadable value is taken as no places (then
// nothing is recalculated, as before places were kept).
std::map<std::string, std::string> keptPlaces() {
    const auto text = LocalDbService::getAppState(AppStateKey::balancesDownloadedFrom);
    const auto places = nlohmann::json::parse(text.value_or("{}"), nullptr, false);
    std::map<std::string, std::string> dates;
    if (!places.is_object()) {
        return dates;
    }
    for (const auto& [accountId, date] : places.items()) {
        if (date.is_string()) {
            dates.emplace(accountId, date.get<std::string>());
        }
    }
    return dates;
}
} // namespace

namespace store {

void DownloadedRowPlaces::add(const std::string& accountId, const std::string& transactionDate) {
    keepEarliest(earliestDates, accountId, transactionDate);
}

void DownloadedRowPlaces::keep() const {
    if (earliestDates.empty()) {
        return;
    }
    auto places = keptPlaces();
    for (const auto& [accountId, date] : earliestDates) {
        keepEarliest(places, accountId, date);
    }
    LocalDbService::setAppState(AppStateKey::balancesDownloadedFrom, nlohmann::json(places).dump());
}

} // namespace store

void LocalDbService::recalculateDownloadedBalances() {
    const auto places = keptPlaces();
    if (places.empty()) {
        return;
    }
    auto& db = database();
    store::WriteTransaction transaction(db);
    for (const auto& [accountId, date] : places) {
        // A deposit with empty created_at and id: the first place of the date, before its rows.
        recalculateLocalAccountBalanceFrom(accountId, date, 1, "", "");
    }
    SQLite::Statement forget(db, "DELETE FROM app_state WHERE key = ?");
    forget.bind(1, AppStateKey::balancesDownloadedFrom);
    forget.exec();
    transaction.commit();
    devLog("Downloaded balances recalculated: accounts=" + std::to_string(places.size()));
}
