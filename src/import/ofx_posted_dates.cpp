// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/ofx_posted_dates.h"

#include "common/text.h"
#include "rules/calendar_date.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

// Scans the raw OFX text for transaction blocks with plain string searches and builds no element
// tree. ofxPostedDates cuts out one block at a time, elementText picks a value out of that block,
// and calendarDateOf turns the leading digits of the stamp into an ISO date. A block yields an
// entry even when its id or date is missing, so the entries stay in step with the blocks in the
// text.
constexpr std::string_view transactionStart = "<STMTTRN>";
constexpr std::string_view transactionEnd = "</STMTTRN>";

// The text of an element inside one transaction: up to the next tag, or the line's end where
// SGML leaves the element open.
std::optional<std::string> elementText(std::string_view transaction, std::string_view name) {
    const std::string tag = "<" + std::string(name) + ">";
    const auto start = transaction.find(tag);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const auto valueStart = start + tag.size();
    // Without a tag or line break after the value this is npos, and the oversized length below
    // makes substr take the rest of the block.
    const auto valueEnd = transaction.find_first_of("<\r\n", valueStart);
    std::string value = trimmed(transaction.substr(valueStart, valueEnd - valueStart));
    return value.empty() ? std::nullopt : std::optional(std::move(value));
}

// "YYYYMMDD..." as "YYYY-MM-DD" when the eight digits name a real date.
std::optional<std::string> calendarDateOf(const std::optional<std::string>& stamp) {
    if (!stamp || stamp->size() < 8 || !std::all_of(stamp->begin(), stamp->begin() + 8, [](char c) {
            return std::isdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    // Eight digits are certain by now, so stoi cannot throw; ok() below refuses a date such as
    // 20260230.
    const int year = std::stoi(stamp->substr(0, 4));
    const auto month = static_cast<unsigned>(std::stoi(stamp->substr(4, 2)));
    const auto day = static_cast<unsigned>(std::stoi(stamp->substr(6, 2)));
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month),
                                           std::chrono::day(day)};
    return date.ok() ? std::optional(formatIsoDate(date)) : std::nullopt;
}

} // namespace

std::vector<OfxPostedDate> ofxPostedDates(std::string_view text) {
    std::vector<OfxPostedDate> dates;
    auto start = text.find(transactionStart);
    while (start != std::string_view::npos) {
        const auto bodyStart = start + transactionStart.size();
        const auto next = text.find(transactionStart, bodyStart);
        // npos is the largest size, so min ignores a marker that is missing; a block left open
        // ends where the next one starts.
        const auto end = std::min(next, text.find(transactionEnd, bodyStart));
        const auto transaction = text.substr(
            bodyStart, end == std::string_view::npos ? std::string_view::npos : end - bodyStart);
        dates.push_back({.bankTransactionId = elementText(transaction, "FITID"),
                         .date = calendarDateOf(elementText(transaction, "DTPOSTED"))});
        start = next;
    }
    return dates;
}
