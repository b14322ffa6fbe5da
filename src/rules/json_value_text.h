// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// A JSON value as text: a string as it is, null as "", anything else in its JSON form.
std::string jsonValueText(const nlohmann::json& value);

// The value under the key of an object as text; none when it is absent or null, or when the
// value is no object.
std::optional<std::string> jsonFieldText(const nlohmann::json& object, const char* key);
