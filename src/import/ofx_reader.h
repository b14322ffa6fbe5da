// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/imported_row.h"

#include <string_view>

// The statements of an OFX file, QFX included: OFX 1.x (SGML, value elements closed or not) and
// OFX 2.x (XML), on one line or many, with or without the header. Each account the file holds
// statements for becomes one list: bank and credit card statements with their transactions,
// brokerage statements with their cash rows (a paid check, a deposit, a fee). Trades and other
// investment transactions are not register rows; they are counted in a file error.
//
// Each row carries the bank's transaction id (FITID), the calendar date the bank wrote in
// DTPOSTED, the amount to the cent, the payee (NAME, else the name in PAYEE, else MEMO when that
// is all the bank wrote), memo and check number. A missing or unreadable date or amount is the
// row's error. A text that holds no statement gives a file error, with the bank's own message
// when it sent one instead of the statement.
ImportedFile readOfx(std::string_view bytes);
