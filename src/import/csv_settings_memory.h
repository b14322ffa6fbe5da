#pragma once

#include "import/csv_settings.h"

#include <optional>
#include <string>

// The settings the user confirmed for a file shape, kept in the app state so the next file of
// that shape opens with them. None when nothing (readable) is kept for the shape.
std::optional<CsvSettings> rememberedCsvSettings(const std::string& shape);
void rememberCsvSettings(const std::string& shape, const CsvSettings& settings);
