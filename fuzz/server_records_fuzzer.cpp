// SPDX-License-Identifier: GPL-3.0-or-later
// Downloaded account and transaction records, read as the download reads the answer and written
// into a throwaway store as it writes them, then read back as the window reads them.
// Input: a download answer, {"accounts": [...], "transactions": [...]}, as JSON text. The store
// starts each input with one account "existing" named "Before" and one row of it.

#include "fuzz_input.h"
#include "services/store/local_db_service.h"
#include "services/sync/answer_text.h"
#include "services/sync/api_exception.h"
#include "throwaway_store.h"

#include <QByteArray>
#include <SQLiteCpp/SQLiteCpp.h>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

namespace {
using nlohmann::json;

// Columns whose declared type is INTEGER; every other column of the two tables is TEXT.
const std::set<std::string> integerColumns = {"current_balance", "amount", "balance"};

void arrangeExistingData() {
    emptyThrowawayStore();
    LocalDbService::database().exec(
        "INSERT INTO accounts (id, name, account_type, current_balance) VALUES "
        "('existing', 'Before', 'checking', 100); "
        "INSERT INTO transactions (id, accountid, transaction_date, payee, amount, balance, "
        "created_at) VALUES ('existing-row', 'existing', '2024-01-01', 'Before', 100, 100, "
        "'2024-01-01T00:00:00')");
}

std::string existingState() {
    SQLite::Statement query(LocalDbService::database(),
                            "SELECT (SELECT count(*) FROM accounts) || '/' || "
                            "(SELECT count(*) FROM transactions) || '/' || "
                            "(SELECT group_concat(name) FROM accounts) || '/' || "
                            "(SELECT group_concat(payee) FROM transactions)");
    query.executeStep();
    return query.getColumn(0).getString();
}

// As the download reads its lists: a missing or null list is empty.
const json& listOrEmpty(const json& answer, const char* key) {
    static const json empty = json::array();
    const auto found = answer.find(key);
    return found == answer.end() || found->is_null() ? empty : *found;
}

// Texts are kept byte for byte and integer amounts exactly: the download is the new truth. Only
// the deleted mark is read (a JSON true), and every row arrives synced.
void checkStoredRecord(const char* table, const json& record) {
    const auto& id = record["id"].get_ref<const std::string&>();
    SQLite::Statement query(LocalDbService::database(),
                            std::string("SELECT * FROM ") + table + " WHERE id = ?");
    query.bind(1, id);
    requireThat(query.executeStep(), "saved record missing", [&] { return record.dump(); });
    for (int index = 0; index < query.getColumnCount(); ++index) {
        const std::string column = query.getColumnName(index);
        const SQLite::Column stored = query.getColumn(index);
        if (column == "is_deleted" || column == "issync") {
            const auto flag = record.find(column);
            const bool deleted = flag != record.end() && flag->is_boolean() && flag->get<bool>();
            const std::int64_t expected = column == "issync" ? 1 : deleted ? 1 : 0;
            requireThat(stored.getInt64() == expected, "stored flag differs",
                        [&] { return column + " in " + record.dump(); });
            continue;
        }
        const auto value = record.find(column);
        if (value == record.end()) {
            continue;
        }
        if (value->is_string() && !integerColumns.contains(column)) {
            requireThat(stored.isText() && stored.getString() == value->get<std::string>(),
                        "stored text differs from the record",
                        [&] { return column + " in " + record.dump(); });
        }
        if (value->is_number_integer() && integerColumns.contains(column)) {
            // A number beyond SQLite's integers can only be kept as a REAL; it must never
            // come back as another integer.
            const bool fits = !value->is_number_unsigned() ||
                              value->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX);
            const bool same =
                fits ? stored.isInteger() && stored.getInt64() == value->get<std::int64_t>()
                     : stored.isFloat();
            requireThat(same, "stored amount differs from the record",
                        [&] { return column + " in " + record.dump(); });
        }
    }
}

// Later records replace earlier ones with the same id.
std::map<std::string, json> lastRecordById(const json& records) {
    std::map<std::string, json> byId;
    for (const auto& record : records) {
        byId[record["id"].get<std::string>()] = record;
    }
    return byId;
}

// Saves one list; a refused list leaves the store exactly as it was.
template <typename Save> bool saveOrRefuse(Save save, const json& records, const char* table) {
    const std::string before = existingState();
    try {
        save(records);
    } catch (const std::invalid_argument&) {
        requireThat(existingState() == before, "refused records changed the store",
                    [&] { return records.dump(); });
        return false;
    }
    for (const auto& [id, record] : lastRecordById(records)) {
        checkStoredRecord(table, record);
    }
    return true;
}

void readBack() {
    try {
        for (const auto& account : LocalDbService::getLocalAccounts()) {
            (void)LocalDbService::getLocalTransactions(account.id);
        }
    } catch (const RecordReadError&) {
        // A record stored as received with a value of the wrong kind: the read names it.
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    openThrowawayStore();
    json answer;
    try {
        answer = parseAnswerObject(
            QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)),
            "application/json");
    } catch (const MalformedAnswerError&) {
        return 0; // the download stops before anything is stored
    }
    arrangeExistingData();
    const json& accounts = listOrEmpty(answer, "accounts");
    const json& transactions = listOrEmpty(answer, "transactions");
    const bool saved = saveOrRefuse(LocalDbService::saveAccounts, accounts, "accounts") &&
                       saveOrRefuse(LocalDbService::saveTransactions, transactions, "transactions");
    if (saved) {
        readBack();
    }
    return 0;
}
