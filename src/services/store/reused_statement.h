// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace store {

// The statements a connection has prepared for ReusedStatement, by their SQL text. Kept beside
// the connection and emptied before it closes.
struct StatementCache {
    struct Entry {
        std::unique_ptr<SQLite::Statement> statement;
        bool inUse = false;
    };
    std::unordered_map<std::string, Entry> entries;
    // Counts the times the cache was emptied: a guard made before must not touch its entry.
    std::uint64_t clears = 0;

    void clear() {
        entries.clear();
        ++clears;
    }
};

// A statement of the calling thread's connection that is prepared at its first use and kept for
// the next: preparing costs about as much as a small write, and work that runs the same few
// statements for every item of a batch (the upload's confirmations) spent half its time
// preparing them. The statement is reset and its bindings cleared when the guard goes, so that
// no read stays open on the connection. A statement already in use further up the stack is
// prepared anew for this guard alone.
class ReusedStatement {
public:
    explicit ReusedStatement(std::string_view sql);
    ~ReusedStatement();
    ReusedStatement(const ReusedStatement&) = delete;
    ReusedStatement& operator=(const ReusedStatement&) = delete;

    SQLite::Statement& operator*() const { return *statement; }
    SQLite::Statement* operator->() const { return statement; }

private:
    StatementCache* cache = nullptr;
    std::uint64_t clearsAtStart = 0;
    StatementCache::Entry* cached = nullptr;
    std::unique_ptr<SQLite::Statement> ownStatement;
    SQLite::Statement* statement = nullptr;
};

} // namespace store
