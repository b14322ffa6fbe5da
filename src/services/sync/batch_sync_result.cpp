// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/batch_sync_result.h"

#include "services/sync/api_exception.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {
// A missing or null list reads as empty; any other kind is a malformed answer.
const nlohmann::json& listOrEmpty(const nlohmann::json& answer, const char* key) {
    // Static because the function returns a reference, which must outlive the call. In the other
    // case the reference points into the answer, so the answer must stay alive while the list is
    // read.
    static const nlohmann::json emptyList = nlohmann::json::array();
    const auto found = answer.find(key);
    if (found == answer.end() || found->is_null()) {
        return emptyList;
    }
    if (!found->is_array()) {
        throw MalformedAnswerError(std::string("Invalid batch update response: \"") + key +
                                   "\" is not a list");
    }
    return *found;
}

// A string is taken as it is because dump() would add quotes: "7" and 7 both give the text 7.
std::string textForm(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

[[noreturn]] void invalidQueueId(const nlohmann::json& value) {
    throw MalformedAnswerError("Invalid queue id in batch update response: " + value.dump());
}

// Integers pass, other numbers are truncated toward zero, anything else must be the text of a
// decimal integer.
std::int64_t queueIdFrom(const nlohmann::json& value) {
    if (value.is_number_integer()) {
        // is_number_integer() is also true for unsigned values. Without this test
        // 9223372036854775808, one above the signed maximum, would turn into a negative id.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            invalidQueueId(value);
        }
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // 7.9 becomes 7 and -7.9 becomes -7. The range test must come before the cast, which is
        // undefined for a value that does not fit; written as a negation, it also refuses NaN.
        const double truncated = std::trunc(value.get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!(std::abs(truncated) < 9223372036854775808.0)) {
            invalidQueueId(value);
        }
        return static_cast<std::int64_t>(truncated);
    }
    // Null, booleans, lists and objects arrive here as their JSON text, such as true, and fail the
    // integer parse below.
    const std::string text = textForm(value);
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars accepts a minus but no plus, so "+7" is read from the 7. "+-7" and a lone "+"
    // keep their plus and are refused.
    if (begin != end && *begin == '+' && begin + 1 != end && begin[1] != '-') {
        ++begin;
    }
    std::int64_t id = 0;
    const auto [stop, error] = std::from_chars(begin, end, id);
    // Refuses empty text, a number too large for 64 bits, and text with anything left over, such
    // as "12a", where parsing stops at the a.
    if (begin == end || error != std::errc() || stop != end) {
        invalidQueueId(value);
    }
    return id;
}
[[noreturn]] void invalidSupersededEntry(std::size_t index) {
    throw MalformedAnswerError("Invalid batch update response: \"superseded\" entry " +
                               std::to_string(index) +
                               " is not an object with a text \"id\" and a list of texts "
                               "\"fields\"");
}

SupersededRow supersededRowFrom(const nlohmann::json& entry, std::size_t index) {
    if (!entry.is_object()) {
        invalidSupersededEntry(index);
    }
    const auto id = entry.find("id");
    const auto fields = entry.find("fields");
    // The order matters: each iterator is compared with end() before it is read, and get_ref is
    // reached only for a string, since it throws on any other kind.
    if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty() ||
        fields == entry.end() || !fields->is_array()) {
        invalidSupersededEntry(index);
    }
    SupersededRow row{.transactionId = id->get<std::string>(), .fields = {}};
    for (const auto& field : *fields) {
        if (!field.is_string()) {
            invalidSupersededEntry(index);
        }
        row.fields.push_back(field.get<std::string>());
    }
    return row;
}
} // namespace

// A single bad entry throws and discards the whole result, so a caller never sees a partly read
// answer. The ApiException carries no status, which classifyApiFailure reads as a server failure.
BatchSyncResult BatchSyncResult::fromJson(const nlohmann::json& answer) {
    if (!answer.is_object()) {
        throw ApiException("Invalid batch update response");
    }
    BatchSyncResult result;
    for (const auto& value : listOrEmpty(answer, "processed_queue_ids")) {
        result.processedQueueIds.push_back(queueIdFrom(value));
    }
    for (const auto& value : listOrEmpty(answer, "recalculated_accounts")) {
        result.recalculatedAccounts.push_back(textForm(value));
    }
    const nlohmann::json& superseded = listOrEmpty(answer, "superseded");
    // Counted by index, from 0, because the error message names the position of a bad entry.
    for (std::size_t index = 0; index < superseded.size(); ++index) {
        result.superseded.push_back(supersededRowFrom(superseded[index], index));
    }
    const auto status = answer.find("status");
    // A missing status, another kind of value or a different spelling such as "OK" gives false
    // instead of an error.
    result.success = status != answer.end() && status->is_string() &&
                     status->get_ref<const std::string&>() == "ok";
    return result;
}
