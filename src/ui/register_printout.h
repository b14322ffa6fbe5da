// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"
#include "rules/display_formats.h"
#include "rules/register_columns.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPagedPaintDevice;

// A register ready to go on paper.
struct RegisterPrintout {
    std::string title;
    std::string periodLine;
    std::int64_t openingBalance = 0;
    std::int64_t closingBalance = 0;
    std::shared_ptr<const std::vector<RegisterTransaction>> rows;
    // The register's column weights, so that the paper shares its width out as the screen does.
    ColumnWidthWeights weights;
    // How the rows' dates and amounts and the balances are written.
    DisplayFormats formats;
};

// Paints the printout onto a printer or a PDF writer, page after page from the device's current
// page: on every page the title, the period, the column titles and the page number; the opening
// balance before the first row and the closing balance after the last. False when the device
// cannot be painted on. Safe on a worker thread, so a long register keeps the window painting.
bool paintRegisterPrintout(QPagedPaintDevice& device, const RegisterPrintout& printout);
