// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"
#include "rules/display_formats.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writing register rows for other programs: a spreadsheet (CSV) or a Quicken interchange file
// (QIF). Both are read back by this program's own import, which is how they are tested.
enum class ExportFormat { csv, qif };

// The format a file name asks for by its extension (without regard to case); none for others.
std::optional<ExportFormat> exportFormatOfFileName(std::string_view fileName);

// The file to write and its format. The name's extension decides; a name without a known one is
// written in the format chosen in the save dialog, with that format's extension added.
struct ExportTarget {
    std::string fileName;
    ExportFormat format;
    bool operator==(const ExportTarget&) const = default;
};
ExportTarget exportTargetFor(std::string fileName, ExportFormat chosen);

// UTF-8 CSV as RFC 4180 has it: a header line, CRLF line ends, a field quoted when it holds the
// separator, a quote or a line break (a quote inside doubled). Dates in the user's style, amounts
// as a spreadsheet of the user's locale reads numbers: the user's decimal mark, no grouping, no
// symbol ("-1234.56"); with a decimal comma the fields are separated by semicolons, as such
// spreadsheets expect.
std::string registerCsvText(const std::vector<RegisterTransaction>& rows,
                            const DisplayFormats& formats);

// A bank section ("!Type:Bank") with one record per row: D date (MM/DD/YYYY), T amount, P payee,
// N check number, L category, M memo, C "*" for a cleared row. QIF is one field per line, so line
// breaks inside a text become spaces.
std::string registerQifText(const std::vector<RegisterTransaction>& rows);

// QIF keeps its own dates and amounts whatever the user's formats.
std::string registerExportText(const std::vector<RegisterTransaction>& rows, ExportFormat format,
                               const DisplayFormats& formats);

// The category a row is exported with: its own, else the other account of a transfer written
// the way QIF names accounts, "[Savings]".
std::optional<std::string> exportedCategory(const RegisterTransaction& row);
