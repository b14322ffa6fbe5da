// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/imported_row.h"

#include <string_view>

// The bank transactions of an OFX 1.x (SGML) or 2.x (XML) file, QFX included, read by libofx.
// Each row carries the bank's transaction id (FITID) and the calendar date the bank wrote in
// DTPOSTED, whatever time zone its time of day is in. Investment transactions are skipped with a
// file error; a text libofx cannot read gives a file error and no rows.
ImportedFile readOfx(std::string_view bytes);
