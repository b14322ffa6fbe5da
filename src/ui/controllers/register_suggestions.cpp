// SPDX-License-Identifier: GPL-3.0-or-later
// The transaction dialog's typing suggestions: payees, comments and categories already used.

#include "ui/controllers/register_suggestions.h"

#include "common/dev_log.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"

#include <atomic>

namespace {

// At most one read ahead waits at a time; one that starts after a change sees that change.
std::atomic<bool> suggestionsReadAheadWaiting{false};

} // namespace

TransactionSuggestions readSuggestions() {
    return {.payees = LocalDbService::getPayeeSuggestions(),
            .comments = LocalDbService::getCommentSuggestions(),
            .categories = LocalDbService::getCategorySuggestions()};
}

void readSuggestionsAhead() {
    if (suggestionsReadAheadWaiting.exchange(true)) {
        return;
    }
    readAheadThreadPool().start([] {
        suggestionsReadAheadWaiting = false;
        try {
            readSuggestions();
        } catch (const std::exception& error) {
            // The dialog reads them again when it opens, and reports a failure then.
            devLog(std::string("TRANSACTION DIALOG: reading suggestions ahead failed: ") +
                   error.what());
        }
    });
}
