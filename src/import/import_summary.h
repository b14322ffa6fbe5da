// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_preview.h"
#include "import/import_writer.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// What became of one account of the file, for the summary the wizard ends with.
struct ImportAccountSummary {
    std::string account;     // the name of the register account the rows went to
    bool skipped = false;    // the user sent the file's account nowhere
    bool notReached = false; // an earlier account's write stopped, so this one was not written
    std::size_t toWrite = 0; // the rows the user confirmed
    std::size_t written = 0;
    std::optional<std::string> writeError; // why the write stopped after `written` rows
    std::size_t duplicatesSkipped = 0;
    std::size_t newLeftOut = 0;       // new rows the user unticked
    std::vector<std::string> refused; // "Line 4: Unreadable date: the third", one per row
};

// The counts a preview and its ticks give; what was written comes from the write's result.
ImportAccountSummary summariseImport(std::string account, const ImportPreview& preview,
                                     const std::vector<bool>& ticked,
                                     const std::optional<ImportWriteResult>& written);

// Refused rows listed with their reasons per account; the rest are counted.
inline constexpr std::size_t refusedRowsListed = 10;

// One paragraph per account: "Checking: 3 rows written, 1 duplicate skipped, 1 row refused",
// then the refused rows' lines and reasons.
std::string importSummaryText(const std::vector<ImportAccountSummary>& accounts);
