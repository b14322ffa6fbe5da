// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Synthetic registers for the store benchmarks, and the raw sqlite3 baselines they are measured
// against.

#include "services/store/local_db_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace store_bench {

using nlohmann::json;

// One transactions row as plain values: what the raw baselines bind.
struct RawRow {
    std::string id, accountId, date;
    // An empty optional ends up as SQL NULL in insertRawRows and as JSON null in serverRecords, so
    // both sides store the same missing values.
    std::optional<std::string> checknumber;
    std::string payee, category;
    std::optional<std::string> comment;
    // Whole-number amounts; makeRows sets balance to the account's running sum up to and including
    // this row.
    std::int64_t amount = 0, balance = 0;
    std::optional<std::string> clr;
    std::string createdAt;
};

// A repeatable id in UUID layout: the same n gives the same text, and the last group holds n
// itself, which keeps ids distinct while n fits in 12 hex digits. The moduli keep the other groups
// at their fixed width, so the 36 characters and the terminator fill the buffer exactly. For n = 1
// the result is 9e3779b1-0001-4001-8000-000000000001.
inline std::string uuidFor(std::uint64_t n) {
    char text[37];
    std::snprintf(
        text, sizeof text, "%08llx-%04llx-4%03llx-8%03llx-%012llx",
        static_cast<unsigned long long>(n * 2654435761u % 0xffffffffu),
        static_cast<unsigned long long>(n % 0xffff), static_cast<unsigned long long>(n % 0xfff),
        static_cast<unsigned long long>((n >> 12) % 0xfff), static_cast<unsigned long long>(n));
    return text;
}

// Day `day` counted from 2000-01-01, as "YYYY-MM-DD" (civil-from-days).
inline std::string dateFor(int day) {
    // The second constant moves the origin to 0000-03-01. With years starting in March the leap
    // day comes last, so month lengths follow one formula. Day 0 gives z = 730425.
    const int z = day + 10957 + 719468; // 2000-01-01 is day 10957 after 1970-01-01
    // An era is 400 years, or 146097 days. Plain division is enough because z stays positive for
    // the days counted here; day 0 falls in era 4 with doe = 146037.
    const int era = z / 146097;
    const int doe = z - era * 146097;
    // The corrections take out the leap days before dividing by 365. Day 0 gives (146037 - 100 + 3
    // - 0) / 365 = 399, and then doy = 306.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0. For doy 306 this is 10, so d = 1 and m = 1; January and
    // February belong to the next calendar year, hence 1600 + 399 + 1 = 2000.
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp < 10 ? mp + 3 : mp - 9;
    const int y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

// `count` rows spread over `accounts` accounts, `rowsPerDay` per account and day.
inline std::vector<RawRow> makeRows(int count, int accounts, int rowsPerDay) {
    static const char* payees[] = {"Market Basket", "Shell",         "Amazon",   "Electric Co",
                                   "City Water",    "Employer Inc",  "Pharmacy", "Hardware Barn",
                                   "Book Nook",     "Coffee Corner", "Transfer", "Insurance"};
    static const char* categories[] = {"Groceries", "Fuel",   "Household", "Utilities",
                                       "Salary",    "Health", "Books",     "Dining"};
    std::vector<RawRow> rows;
    rows.reserve(count);
    std::vector<std::int64_t> balances(accounts, 0);
    // A fixed seed makes every run build the same rows. It must not be zero, or the shifts and
    // xors below would yield zero forever.
    std::uint64_t random = 88172645463325252ull;
    for (int index = 0; index < count; ++index) {
        random ^= random << 13, random ^= random >> 7, random ^= random << 17;
        // Accounts take turns, and the day advances once each has its rowsPerDay rows. With 10
        // accounts and 4 rows a day, indexes 0 to 39 are day 0 and index 40 starts day 1.
        const int account = index % accounts;
        const int day = index / accounts / rowsPerDay;
        const bool deposit = random % 5 == 0;
        // One draw decides both sign and size: a remainder of 10 is a deposit of 11 * 6 = 66, a
        // remainder of 12 a withdrawal of 13. Deposits are rarer but six times larger, so balances
        // tend to rise.
        const auto amount = static_cast<std::int64_t>(random % 50000 + 1) * (deposit ? 6 : -1);
        balances[account] += amount;
        char time[32];
        std::snprintf(time, sizeof time, "T%02d:%02d:%02d.%03d", int(random >> 20) % 24,
                      int(random >> 30) % 60, int(random >> 40) % 60, index % 1000);
        // Ids depend only on the index, so two calls repeat each other's ids; main keeps the two
        // sets in separate databases. Account numbers start far above the row numbers used here.
        rows.push_back(RawRow{
            .id = uuidFor(index + 1),
            .accountId = uuidFor(1000000000ull + account),
            .date = dateFor(day),
            .checknumber =
                random % 7 == 0 ? std::optional(std::to_string(1000 + index % 9000)) : std::nullopt,
            .payee = payees[random % std::size(payees)],
            .category = categories[(random >> 8) % std::size(categories)],
            .comment = random % 3 == 0 ? std::optional("note " + std::to_string(index % 977))
                                       : std::nullopt,
            .amount = amount,
            .balance = balances[account],
            .clr = random % 10 < 7 ? std::optional<std::string>("C") : std::nullopt,
            .createdAt = dateFor(day) + time,
        });
    }
    return rows;
}

// The same rows as the server sends them.
inline json serverRecords(const std::vector<RawRow>& rows) {
    const auto orNull = [](const std::optional<std::string>& text) {
        return text ? json(*text) : json(nullptr);
    };
    // Created as an array so that no rows gives [] rather than null.
    json records = json::array();
    for (const auto& row : rows) {
        records.push_back({{"id", row.id},
                           {"accountid", row.accountId},
                           {"transaction_date", row.date},
                           {"checknumber", orNull(row.checknumber)},
                           {"payee", row.payee},
                           {"category", row.category},
                           {"comment", orNull(row.comment)},
                           {"amount", row.amount},
                           {"balance", row.balance},
                           {"clr", orNull(row.clr)},
                           {"source_transfer_name", nullptr},
                           {"transfer_accountid", nullptr},
                           {"transfer_group_id", nullptr},
                           {"transaction_type", "manual"},
                           {"created_at", row.createdAt},
                           {"updated_at", row.createdAt},
                           {"is_deleted", false},
                           {"deleted_at", nullptr}});
    }
    return records;
}

// ---- Raw sqlite3 helpers ----

inline void check(int code, sqlite3* db) {
    // A step reports success as ROW or DONE, so those pass as well as OK. The message is the
    // connection's latest, so check a call before making another on it.
    if (code != SQLITE_OK && code != SQLITE_DONE && code != SQLITE_ROW) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// Texts are bound without a copy: they outlive the step.
inline void bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

inline void bindText(sqlite3_stmt* statement, int index, const std::optional<std::string>& text) {
    if (text) {
        // Dereferencing selects the plain string overload and binds the row's own storage, not a
        // temporary.
        bindText(statement, index, *text);
    } else {
        // A reset keeps earlier bindings, so without an explicit NULL the previous row's value
        // would be stored again.
        sqlite3_bind_null(statement, index);
    }
}

// The baseline of figure 1, also used to fill the large database: one prepared INSERT OR REPLACE
// stepped for every row, `chunk` rows per transaction.
inline void insertRawRows(sqlite3* db, const std::vector<RawRow>& rows, std::size_t chunk) {
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "INSERT OR REPLACE INTO transactions (id, accountid, transaction_date, checknumber, "
              "payee, category, comment, amount, balance, clr, source_transfer_name, "
              "transfer_accountid, transfer_group_id, transaction_type, created_at, updated_at, "
              "is_deleted, deleted_at, issync) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, ?, ?, ?)",
              -1, &insert, nullptr),
          db);
    // chunk must be above zero or the loop never advances. With 250 rows and a chunk of 100, the
    // transactions hold 100, 100 and 50 rows.
    for (std::size_t start = 0; start < rows.size(); start += chunk) {
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (std::size_t index = start; index < std::min(start + chunk, rows.size()); ++index) {
            const auto& row = rows[index];
            bindText(insert, 1, row.id);
            bindText(insert, 2, row.accountId);
            bindText(insert, 3, row.date);
            bindText(insert, 4, row.checknumber);
            bindText(insert, 5, row.payee);
            bindText(insert, 6, row.category);
            bindText(insert, 7, row.comment);
            sqlite3_bind_int64(insert, 8, row.amount);
            sqlite3_bind_int64(insert, 9, row.balance);
            bindText(insert, 10, row.clr);
            for (int index = 11; index <= 13; ++index) {
                sqlite3_bind_null(insert, index);
            }
            sqlite3_bind_text(insert, 14, "manual", -1, SQLITE_STATIC);
            bindText(insert, 15, row.createdAt);
            bindText(insert, 16, row.createdAt);
            sqlite3_bind_int(insert, 17, 0);
            sqlite3_bind_null(insert, 18);
            sqlite3_bind_int(insert, 19, 1);
            check(sqlite3_step(insert), db);
            // A stepped statement refuses new bindings until it is reset.
            sqlite3_reset(insert);
        }
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    }
    sqlite3_finalize(insert);
}

// The SQL text of the last SELECT the store ran during `call`, so a baseline steps exactly it.
inline std::string sqlRunBy(const std::function<void()>& call) {
    std::string sql;
    // The trace sees this connection only, so the wanted database must be open before the call.
    const auto handle = LocalDbService::database().getHandle();
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void* statement, void*) {
            // This is the text with its placeholders unexpanded, which is why stepRaw takes the
            // parameters separately.
            std::string text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            // Other statements are skipped and a later SELECT replaces an earlier one; if none
            // runs, the result is empty.
            if (text.starts_with("SELECT")) {
                *static_cast<std::string*>(context) = std::move(text);
            }
            return 0;
        },
        &sql);
    call();
    // The hook holds the address of a local string, so it must be gone before returning; it would
    // also add work to the timed runs.
    sqlite3_trace_v2(handle, 0, nullptr, nullptr);
    return sql;
}

// Steps `sql` with text parameters, reading every column of every row as a consumer must;
// returns the number of rows.
inline std::size_t stepRaw(const std::string& sql, const std::vector<std::string>& parameters) {
    const auto db = LocalDbService::database().getHandle();
    sqlite3_stmt* query = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &query, nullptr), db);
    for (std::size_t index = 0; index < parameters.size(); ++index) {
        bindText(query, static_cast<int>(index) + 1, parameters[index]);
    }
    std::size_t rows = 0;
    std::int64_t checksum = 0;
    const int columns = sqlite3_column_count(query);
    while (sqlite3_step(query) == SQLITE_ROW) {
        ++rows;
        for (int column = 0; column < columns; ++column) {
            // The type is read first because asking for text would convert an integer. NULL
            // columns give a null pointer and add nothing; the text "Shell" adds 83 + 5 = 88.
            if (sqlite3_column_type(query, column) == SQLITE_INTEGER) {
                checksum += sqlite3_column_int64(query, column);
            } else if (const auto* text = sqlite3_column_text(query, column)) {
                checksum += text[0] + sqlite3_column_bytes(query, column);
            }
        }
    }
    // The loop ends on any result but a row, errors included; finalize returns the failed step's
    // code, so a broken read throws instead of passing as a short count.
    check(sqlite3_finalize(query), db);
    // Keeps the compiler from dropping the column reads as unused work.
    benchmark::DoNotOptimize(checksum);
    return rows;
}

} // namespace store_bench
