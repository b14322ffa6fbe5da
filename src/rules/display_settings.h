// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/display_formats.h"
#include "rules/register_columns.h"

#include <optional>
#include <string>
#include <string_view>

// How the register is drawn, as read from the app state at start.
struct DisplaySettings {
    std::string rowColorTheme = "blue";
    double registerFontSize = 14;
    ColumnWidthWeights columnWidthWeights = defaultColumnWidthWeights();
    DisplayFormats formats;

    bool operator==(const DisplaySettings&) const = default;
};

// "row_color_theme" as it is; "register_font_size" as a real number; each
// "column_width_<title>" that parses as a number replaces its weight; the formats as
// readDisplayFormats reads them. Missing or unparsable values keep their defaults.
DisplaySettings readDisplaySettings(const AppStateReader& readAppState);

// A stored font size: surrounding white space allowed; absent, unparsable or not finite gives 14.
double parseRegisterFontSize(const std::optional<std::string>& stored);

// A stored finite number with optional sign and surrounding white space; none when it does not
// parse.
std::optional<double> parseStoredNumber(std::string_view text);

std::string columnWidthKey(std::string_view columnTitle);
// A weight as stored: whole weights as integers (as every earlier version wrote and reads them),
// others in their shortest form ("4.37").
std::string columnWeightText(double weight);
