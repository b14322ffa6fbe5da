// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/register_columns.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// How the register is drawn, as read from the app state at start.
struct DisplaySettings {
    std::string rowColorTheme = "blue";
    double registerFontSize = 14;
    ColumnWidthWeights columnWidthWeights = defaultColumnWidthWeights();

    bool operator==(const DisplaySettings&) const = default;
};

// Reads one app state value by key; none when the key is absent.
using AppStateReader = std::function<std::optional<std::string>(const std::string& key)>;

// "row_color_theme" as it is; "register_font_size" as a real number; each
// "column_width_<title>" that parses as an integer replaces its weight. Missing or unparsable
// values keep their defaults.
DisplaySettings readDisplaySettings(const AppStateReader& readAppState);

// A stored font size: surrounding white space allowed; absent, unparsable or not finite gives 14.
double parseRegisterFontSize(const std::optional<std::string>& stored);

// A stored integer with optional sign and surrounding white space; none when it does not parse.
std::optional<int> parseStoredInteger(std::string_view text);

std::string columnWidthKey(std::string_view columnTitle);
