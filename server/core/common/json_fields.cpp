// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/common/json_fields.h"

#include "core/common/calendar_text.h"
#include "core/common/entity_id_text.h"
#include "core/common/errors.h"

#include <limits>

namespace korrowin::server::common::json_fields {
namespace {
// Turns single JSON values into C++ values, or throws InvalidInput through one shared helper that
// builds the message. The text readers take the whole object and look the key up themselves; the
// number, flag and date readers take a value the caller has already found and use the key just for
// the message. The form of ids and dates is decided by isEntityId and isCalendarDate. Since the
// helper never returns, code after a failed check can rely on the value having the right kind.
[[noreturn]] void refuse(const std::string& where, const char* key, const std::string& expected) {
    throw InvalidInput(where + ": \"" + key + "\" must be " + expected);
}

// Shared by id and optionalId, so that both messages quote the same limit that isEntityId
// enforces.
const std::string idForm =
    "an id of 1 to " + std::to_string(maximumEntityIdLength) + " bytes without control characters";
} // namespace

// On a value that is not an object, find gives end(), so it is refused in the same way as an
// absent key.
std::string requiredText(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || found->get<std::string>().empty() ||
        found->get<std::string>().find('\0') != std::string::npos) {
        refuse(where, key, "a non-empty text");
    }
    return found->get<std::string>();
}

// An empty text is kept as a text here and does not become none, unlike in optionalId.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* key,
                                        const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    // PostgreSQL keeps no NUL character in a text.
    if (!found->is_string() || found->get<std::string>().find('\0') != std::string::npos) {
        refuse(where, key, "a text or null");
    }
    return found->get<std::string>();
}

std::string id(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string() || !isEntityId(found->get<std::string>())) {
        refuse(where, key, idForm);
    }
    return found->get<std::string>();
}

std::optional<std::string> optionalId(const nlohmann::json& object, const char* key,
                                      const std::string& where) {
    const auto found = object.find(key);
    // These cases must be sorted out before isEntityId, which refuses an empty text.
    if (found == object.end() || found->is_null() ||
        (found->is_string() && found->get<std::string>().empty())) {
        return std::nullopt;
    }
    if (!found->is_string() || !isEntityId(found->get<std::string>())) {
        refuse(where, key, idForm + ", empty or null");
    }
    return found->get<std::string>();
}

std::optional<std::string> optionalTimeText(const nlohmann::json& object, const char* key,
                                            const std::string& where) {
    // Kind and NUL characters are checked by optionalText; what is added here is the limit on
    // bytes. The text is not parsed as a time.
    auto text = optionalText(object, key, where);
    if (text && text->size() > maximumTimeTextLength) {
        refuse(where, key,
               "a time of at most " + std::to_string(maximumTimeTextLength) + " bytes or null");
    }
    return text;
}

std::int64_t integer(const nlohmann::json& value, const char* key, const std::string& where) {
    // Up to 2^64 - 1 the JSON reader keeps a number as unsigned; reading that as signed would
    // wrap around.
    const bool fits = value.is_number_integer() &&
                      (!value.is_number_unsigned() ||
                       value.get<std::uint64_t>() <=
                           static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()));
    if (!fits) {
        refuse(where, key, "a whole number from -2^63 to 2^63 - 1");
    }
    return value.get<std::int64_t>();
}

// The range is symmetric: -2^63 fits the type, but its opposite 2^63 does not, so it is refused
// although integer would take it.
std::int64_t amount(const nlohmann::json& value, const char* key, const std::string& where) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    // The unsigned case is compared as unsigned before anything is read as signed.
    // 9223372036854775808 arrives unsigned and fails the second test; -9223372036854775808 arrives
    // signed and fails the third, being one below -largest.
    if (!value.is_number_integer() ||
        (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t{largest}) ||
        (!value.is_number_unsigned() && value.get<std::int64_t>() < -largest)) {
        refuse(where, key, "a whole number of cents from -(2^63 - 1) to 2^63 - 1");
    }
    return value.get<std::int64_t>();
}

bool flag(const nlohmann::json& value, const char* key, const std::string& where) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // The kind is tested as well as the value, because 1.0 compares equal to 1 but is a
    // floating-point number and is refused.
    if (value.is_number_integer() && (value == 0 || value == 1)) {
        return value == 1;
    }
    refuse(where, key, "true, false, 1 or 0");
}

std::string date(const nlohmann::json& value, const char* key, const std::string& where) {
    if (!value.is_string() || !isCalendarDate(value.get<std::string>())) {
        refuse(where, key, "a date \"YYYY-MM-DD\" that the calendar has");
    }
    return value.get<std::string>();
}

} // namespace korrowin::server::common::json_fields
