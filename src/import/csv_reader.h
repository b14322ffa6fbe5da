// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/csv_settings.h"
#include "import/imported_row.h"

#include <string_view>

// The rows of a CSV text (already UTF-8) read with the given settings. A row whose amount is
// split over payment and deposit columns is negative for a payment, whatever its sign is written
// as; a row with both filled is an error. With a direction column, the direction gives the sign
// and a value that is no direction is the row's error. The lines before the settings' start line
// are skipped. Columns that are not chosen give file errors, and each row without a date or
// amount an error of its own.
ImportedFile readCsv(std::string_view text, const CsvSettings& settings);
