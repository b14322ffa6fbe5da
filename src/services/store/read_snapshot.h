// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace SQLite {
class Database;
}

namespace store {

// Makes the reads made while it lives see one moment of the database: a read transaction when
// none is open, else the open transaction, which already is one. Readers that must agree with
// each other (a count and the rows it counts) read inside it.
class ReadSnapshot {
public:
    explicit ReadSnapshot(SQLite::Database& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    SQLite::Database& db;
    bool began;
};

} // namespace store
