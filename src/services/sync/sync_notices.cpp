// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/sync_notices.h"

#include <algorithm>
#include <map>
#include <string_view>

// Keeps what is to be said about sync from one run to the next and words it for display. While a
// run goes on, collectSupersededRows merges its batches into one list; runEnded then takes that
// list together with the run's error, and shown picks a single notice from the stored state. The
// text functions hold no state of their own.
void SyncNotices::runEnded(const std::optional<std::string>& error,
                           std::vector<SupersededRow> superseded) {
    if (!error) {
        errorShown = false;
    } else if (error != lastError) {
        // For runs ending in error A, A, success, A, the flag is raised by the first and the last:
        // a success empties lastError, so the same text counts as new again.
        errorShown = true;
    }
    lastError = error;
    if (!superseded.empty()) {
        rows = std::move(superseded);
    }
}

std::optional<SyncNotices::Notice> SyncNotices::shown() const {
    if (errorShown && lastError) {
        return Notice{.kind = Notice::Kind::error, .text = syncErrorNoticeText(*lastError)};
    }
    if (!rows.empty()) {
        return Notice{.kind = Notice::Kind::superseded, .text = supersededNoticeText(rows.size())};
    }
    return std::nullopt;
}

void collectSupersededRows(std::vector<SupersededRow>& collected,
                           const std::vector<SupersededRow>& batch) {
    for (const auto& row : batch) {
        if (row.fields.empty()) {
            continue;
        }
        auto entry = std::find_if(collected.begin(), collected.end(), [&row](const auto& known) {
            return known.transactionId == row.transactionId;
        });
        if (entry == collected.end()) {
            // insert returns an iterator to the new entry, so it is valid even if the vector had
            // to reallocate. Only the id is set here; the loop below adds the fields.
            entry = collected.insert(collected.end(), {.transactionId = row.transactionId});
        }
        for (const auto& field : row.fields) {
            if (std::find(entry->fields.begin(), entry->fields.end(), field) ==
                entry->fields.end()) {
                entry->fields.push_back(field);
            }
        }
    }
}

std::string supersededNoticeText(std::size_t count) {
    return count == 1 ? "1 of your changes was replaced by a newer one from another computer"
                      : std::to_string(count) +
                            " of your changes were replaced by newer ones from another computer";
}

std::string syncErrorNoticeText(const std::string& error) {
    constexpr std::string_view generalPrefix = "Exception: ";
    // Only a prefix at the very start is cut, and once: "Exception: timeout" becomes "Sync failed:
    // timeout".
    const std::string_view message = std::string_view(error).starts_with(generalPrefix)
                                         ? std::string_view(error).substr(generalPrefix.size())
                                         : std::string_view(error);
    return "Sync failed: " + std::string(message);
}

std::string supersededFieldsText(const std::vector<std::string>& fields) {
    static const std::map<std::string, std::string, std::less<>> names = {
        {"transaction_date", "Date"}, {"checknumber", "Check"}, {"payee", "Payee"},
        {"category", "Category"},     {"comment", "Comment"},   {"amount", "Amount"},
        {"clr", "Cleared"},           {"accountid", "Account"}, {"transfer_accountid", "Transfer"},
        {"is_deleted", "Deleted"},
    };
    std::string text;
    for (const auto& field : fields) {
        const auto name = names.find(field);
        // The separator is chosen while text is still without this field, so it stands only
        // between names: {"payee", "memo"} gives "Payee, memo".
        text += (text.empty() ? "" : ", ") + (name == names.end() ? field : name->second);
    }
    return text;
}
