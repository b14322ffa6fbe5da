// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/csv_settings.h"

#include <optional>
#include <string>
#include <string_view>

// The settings the user confirmed for a file shape, kept in the app state so the next file of
// that shape opens with them. None when nothing (readable) is kept for the shape.
std::optional<CsvSettings> rememberedCsvSettings(const std::string& shape);
void rememberCsvSettings(const std::string& shape, const CsvSettings& settings);

// The settings to offer for a file: those kept for its shape, else what its data suggests.
CsvSettings csvSettingsToOffer(std::string_view text);
