// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/imported_row.h"

// Turns a missing date or amount into a row error, so isReadable() is false; one row can get both.
void requireDateAndAmount(ImportedRow& row, bool dateGiven, bool amountGiven) {
    if (!dateGiven) {
        row.errors.push_back("No date");
    }
    if (!amountGiven) {
        row.errors.push_back("No amount");
    }
}
