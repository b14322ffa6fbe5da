// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/import_summary.h"

namespace {

// Only a count of 1 takes the singular, so none reads as "0 rows".
std::string counted(std::size_t count, const std::string& singular, const std::string& plural) {
    return std::to_string(count) + ' ' + (count == 1 ? singular : plural);
}

// After an error the noun follows the rows to write, not those written: "1 of 3 rows written; the
// rest were not, because: ...".
std::string writtenText(const ImportAccountSummary& account) {
    if (account.writeError) {
        return std::to_string(account.written) + " of " + counted(account.toWrite, "row", "rows") +
               " written; the rest were not, because: " + *account.writeError;
    }
    return counted(account.written, "row", "rows") + " written";
}

// The first flag that applies decides the paragraph, so an account both skipped and not reached
// reads as skipped. Duplicates and refused rows are given even when there are none, new rows left
// out only when there are some.
std::string paragraphOf(const ImportAccountSummary& account) {
    if (account.skipped) {
        return account.account + ": skipped";
    }
    if (account.notReached) {
        return account.account + ": nothing written, since the import stopped before it";
    }
    std::string text = account.account + ": " + writtenText(account) + ", " +
                       counted(account.duplicatesSkipped, "duplicate", "duplicates") +
                       " skipped, " + counted(account.refused.size(), "row", "rows") + " refused";
    if (account.newLeftOut > 0) {
        text += ", " + counted(account.newLeftOut, "new row", "new rows") + " left out";
    }
    for (std::size_t i = 0; i < account.refused.size() && i < refusedRowsListed; ++i) {
        text += "\n    " + account.refused[i];
    }
    // With 12 refused rows and a limit of 10, ten are listed and the last line reads "and 2
    // others".
    if (account.refused.size() > refusedRowsListed) {
        text +=
            "\n    and " + counted(account.refused.size() - refusedRowsListed, "other", "others");
    }
    return text;
}

} // namespace

// An empty `written` marks the account as not reached, but the counts from the verdicts and ticks
// are filled in all the same. `skipped` is not set here and keeps its default.
ImportAccountSummary summariseImport(std::string account, const ImportPreview& preview,
                                     const std::vector<bool>& ticked,
                                     const std::optional<ImportWriteResult>& written) {
    ImportAccountSummary summary{.account = std::move(account)};
    summary.notReached = !written;
    if (written) {
        summary.written = written->written;
        summary.writeError = written->error;
    }
    const auto& rows = preview.rows();
    for (std::size_t i = 0; i < preview.verdicts.size() && i < rows.size(); ++i) {
        const auto& verdict = preview.verdicts[i];
        // A row without a tick entry counts as unticked, as in tickedRows.
        const bool taken = i < ticked.size() && ticked[i];
        switch (verdict.status) {
        case ImportRowStatus::error:
            summary.refused.push_back("Line " + std::to_string(rows[i].sourceLine) + ": " +
                                      verdict.reason);
            break;
        case ImportRowStatus::duplicate:
            // A ticked duplicate is one the user wants written, so it counts towards toWrite
            // instead of as skipped.
            summary.duplicatesSkipped += taken ? 0 : 1;
            break;
        case ImportRowStatus::fresh:
            summary.newLeftOut += taken ? 0 : 1;
            break;
        }
        // The same test as in tickedRows, so for the same ticks this total equals the number of
        // rows it returns, provided each row has a verdict.
        summary.toWrite += taken && canBeTicked(verdict.status) ? 1 : 0;
    }
    return summary;
}

std::string importSummaryText(const std::vector<ImportAccountSummary>& accounts) {
    std::string text;
    for (const auto& account : accounts) {
        text += (text.empty() ? "" : "\n\n") + paragraphOf(account);
    }
    return text;
}
