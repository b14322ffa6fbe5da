// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/json_value_text.h"

// Turns JSON values into text; the field lookup filters out non-objects, absent keys and nulls
// first, so an empty text from it means an empty string was stored.
std::string jsonValueText(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.is_null() ? std::string() : value.dump();
}

std::optional<std::string> jsonFieldText(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return std::nullopt;
    }
    return jsonValueText(*found);
}
