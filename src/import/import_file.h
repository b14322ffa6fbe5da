// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/csv_settings.h"
#include "import/imported_row.h"
#include "import/qif_reader.h"
#include "import/text_encoding.h"

#include <optional>
#include <string_view>

// OFX when the text starts with an OFX header or holds an <OFX> element, QIF when its lines are
// QIF's (see looksLikeQif), CSV otherwise.
ImportFormat detectImportFormat(std::string_view bytes);

// What the user has chosen; anything left empty is detected from the file.
struct ImportChoices {
    std::optional<ImportFormat> format;
    std::optional<TextEncoding> encoding;
    std::optional<CsvSettings> csv;
    std::optional<QifSettings> qif;

    bool operator==(const ImportChoices&) const = default;
};

// The rows of a file's bytes. OFX files declare their own character set, which the OFX reader
// follows; an encoding chosen for them is not used.
ImportedFile readImportFile(std::string_view bytes, const ImportChoices& choices = {});
