// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/json_fields.h"

#include "core/errors.h"

#include <regex>

namespace json_fields {
namespace {
// Reads single JSON values with their kind checked and throws InvalidInput, naming the place and
// the key, when one does not fit. The text readers look the key up in an object, while the others
// are handed the value and need the key for the message alone. The helper never returns, which is
// why some readers end with a call to it.
[[noreturn]] void refuse(const std::string& where, const char* key, const char* expected) {
    throw InvalidInput(where + ": \"" + key + "\" must be " + expected);
}
} // namespace

std::string requiredText(const nlohmann::json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    // The kind is tested before the text is read, because get throws the JSON library's own
    // exception on another kind.
    if (found == object.end() || !found->is_string() || found->get<std::string>().empty() ||
        found->get<std::string>().find('\0') != std::string::npos) {
        refuse(where, key, "a non-empty text");
    }
    return found->get<std::string>();
}

std::optional<std::string> optionalText(const nlohmann::json& object, const char* key,
                                        const std::string& where) {
    const auto found = object.find(key);
    // Absent and null both mean none, while an empty text is returned as it is.
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    // PostgreSQL keeps no NUL character in a text.
    if (!found->is_string() || found->get<std::string>().find('\0') != std::string::npos) {
        refuse(where, key, "a text or null");
    }
    return found->get<std::string>();
}

std::int64_t integer(const nlohmann::json& value, const char* key, const std::string& where) {
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    refuse(where, key, "a whole number");
}

bool flag(const nlohmann::json& value, const char* key, const std::string& where) {
    if (value.is_boolean()) {
        return value.get<bool>();
    }
    // The number 1.0 is refused, as it is not stored as an integer.
    if (value.is_number_integer() && (value == 0 || value == 1)) {
        return value == 1;
    }
    refuse(where, key, "true, false, 1 or 0");
}

std::string date(const nlohmann::json& value, const char* key, const std::string& where) {
    // Built once, at the first call. The pattern looks at digits and dashes, not at the ranges of
    // month and day.
    static const std::regex pattern(R"(^\d{4}-\d{2}-\d{2}$)");
    if (!value.is_string() || !std::regex_match(value.get<std::string>(), pattern)) {
        refuse(where, key, "a date \"YYYY-MM-DD\"");
    }
    return value.get<std::string>();
}

} // namespace json_fields
