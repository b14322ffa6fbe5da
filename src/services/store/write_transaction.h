// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace SQLite {
class Database;
}

namespace store {

// A database transaction that nests: opened on a connection with no transaction it begins one
// (IMMEDIATE, so the write lock is taken at once), opened inside another it becomes a savepoint of
// it. Either way it is undone when it goes out of scope without commit(), and a nested one only
// becomes durable with the outermost commit. This lets a store operation keep its own transaction
// when called alone and join the caller's when a whole change must commit as one.
class WriteTransaction {
public:
    explicit WriteTransaction(SQLite::Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;

    void commit();

private:
    SQLite::Database& db;
    bool nested;
    bool finished = false;
};

} // namespace store
