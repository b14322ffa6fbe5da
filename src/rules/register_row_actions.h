// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"
#include "models/transaction_edit.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// The cleared mark after a click on the Clr box: a cleared row ("C" or "c") loses its mark,
// any other row gets the capital "C".
std::optional<std::string> toggledClearedMark(const RegisterTransaction& row);

// A text in a queue payload: null when absent.
nlohmann::ordered_json payloadText(const std::optional<std::string>& value);

// The queue payload of a changed row: its values, keys in the order the server expects; absent
// values are null.
nlohmann::ordered_json transactionUpdatePayload(const TransactionEdit& edit);
nlohmann::ordered_json transactionUpdatePayload(const RegisterTransaction& row);

// The queue payload of a deleted row.
nlohmann::ordered_json deletedTransactionPayload(const std::string& id);
