// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/sync/batch_sync_result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What the register's header strip says about sync between runs: the error of the last run until
// the user dismissed it, and this computer's changes that newer changes from another computer
// replaced until the user looked at them.
class SyncNotices {
public:
    struct Notice {
        enum class Kind { error, superseded } kind;
        std::string text;
    };

    // A run ended with this error (none: it succeeded), having collected these rows. An error is
    // shown when it differs from the one the run before ended with; a repeat leaves it as the
    // user left it, so a server that stays out of reach is not announced every few minutes. A
    // success takes the error away. Rows replace the list; a run without any keeps the list the
    // user has not looked at yet, which an automatic run minutes later would otherwise take away
    // unseen.
    void runEnded(const std::optional<std::string>& error, std::vector<SupersededRow> superseded);
    void dismissError() { errorShown = false; }
    void supersededSeen() { rows.clear(); }

    const std::vector<SupersededRow>& supersededRows() const { return rows; }
    // The one the strip shows: an error first, which the user can dismiss.
    std::optional<Notice> shown() const;

private:
    std::optional<std::string> lastError;
    bool errorShown = false;
    std::vector<SupersededRow> rows;
};

// Adds a batch's rows to those a run collected so far: one entry per row, in the order first met,
// each field once. Rows without fields are no conflict and are left out.
void collectSupersededRows(std::vector<SupersededRow>& collected,
                           const std::vector<SupersededRow>& batch);

// "2 of your changes were replaced by newer ones from another computer".
std::string supersededNoticeText(std::size_t count);
// "Sync failed: " and the error without the "Exception: " its text form may begin with.
std::string syncErrorNoticeText(const std::string& error);
// The fields as the register names them, "Payee, Amount"; a name this program does not know is
// shown as sent.
std::string supersededFieldsText(const std::vector<std::string>& fields);
