// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

struct sqlite3;

// Records, at every commit on the store's connection, how many rows changed since the previous
// one: the sizes of the database transactions that were committed.
class CommitRecorder {
public:
    CommitRecorder();
    ~CommitRecorder();
    CommitRecorder(const CommitRecorder&) = delete;
    CommitRecorder& operator=(const CommitRecorder&) = delete;

    std::vector<int> rowsPerCommit;

private:
    static int onCommit(void* self);

    sqlite3* handle;
    int lastTotal = 0;
};
