// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The posting dates a bank wrote on the transactions of an OFX statement, read from its text.
// libofx turns DTPOSTED into a UTC moment and keeps no zone, so "20261215200000[-5:EST]" comes
// back as the 16th; the first eight digits are the bank's own calendar date.
struct OfxPostedDate {
    std::optional<std::string> bankTransactionId; // FITID
    std::optional<std::string> date;              // "YYYY-MM-DD"; none when unreadable or missing
};

// One per STMTTRN aggregate, in file order, for OFX 1 (SGML, elements left open) and OFX 2 (XML).
std::vector<OfxPostedDate> ofxPostedDates(std::string_view text);
