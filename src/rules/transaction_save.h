// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "models/new_local_transaction.h"
#include "models/register_transaction.h"
#include "rules/transaction_entry.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// What saving the transaction dialog writes.

// The fields whose text a save reads rather than takes as it stands.
enum class ReadField { date, payment, deposit };

// The date and the signed amount a save writes, read from the entries when Save is pressed. When
// one of them cannot be read, `error` says what is wrong with `problemField` (the date is read
// first) and nothing may be written. Amounts are read under the user's money format.
struct SaveValues {
    std::string date; // "YYYY-MM-DD"
    std::int64_t amount = 0;
    std::string error;
    std::optional<ReadField> problemField;
};
SaveValues readSaveValues(const TransactionFieldTexts& fields, const MoneyFormat& format);

// The ids a new row needs: its own, and for a transfer the pair's group and the partner row.
struct NewTransactionIds {
    std::string row;
    std::string transferGroup;
    std::string partner;
};

// A new row in `account`, and for a transfer its partner in `transferAccount`: the same date,
// payee, category and memo, the opposite amount, no check number, each naming the other account.
// A transfer of the lowest 64-bit amount, which has no opposite, throws std::overflow_error.
struct NewTransactionRows {
    NewLocalTransaction row;
    std::optional<NewLocalTransaction> partner;
};
NewTransactionRows newTransactionRows(const TransactionFieldTexts& fields, const std::string& date,
                                      std::int64_t amount, const Account& account,
                                      const std::optional<Account>& transferAccount,
                                      const NewTransactionIds& ids);

// The one queue item of a new row; for a transfer it names the partner row, its account and the
// group, so the partner needs no item of its own.
nlohmann::ordered_json newTransactionPayload(const NewTransactionRows& rows);

// The edited row as it is written back: the trimmed texts (category and memo stay texts, empty
// when blank), the new date and amount, and the row's own cleared mark.
RegisterTransaction editedTransaction(const RegisterTransaction& row,
                                      const TransactionFieldTexts& fields, const std::string& date,
                                      std::int64_t amount);
