// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <map>
#include <string>

namespace store {

// Where the rows a download writes lie, per account: the earliest date among their places before
// the write (a row the download moves leaves that place) and after it. The server sends a row only
// when the row itself changed, not when only its running balance moved, so every later balance of
// the account is recalculated here from that date once the download is written.
class DownloadedRowPlaces {
public:
    void add(const std::string& accountId, const std::string& transactionDate);
    // Joins them to the places kept in app_state by earlier chunks of the download, inside the
    // caller's transaction: they outlive a crash between the chunks and the recalculation.
    void keep() const;

private:
    std::map<std::string, std::string> earliestDates;
};

} // namespace store
