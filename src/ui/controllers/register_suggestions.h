// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/transaction_form.h"

// The transaction dialog's typing suggestions, read from the store.
TransactionSuggestions readSuggestions();
// Reads them on the read-ahead thread, so that the dialog finds them kept when it opens after the
// change just shown.
void readSuggestionsAhead();
