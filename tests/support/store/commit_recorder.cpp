// SPDX-License-Identifier: GPL-3.0-or-later

#include "commit_recorder.h"

#include "services/store/local_db_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

// Attaches to the store's open connection and turns SQLite's running change counter into one
// number per commit, the growth since the last reading. The counter is read before the hook is
// set, so earlier writes don't inflate the first entry. The hook holds a pointer to this object
// until the destructor clears it.
CommitRecorder::CommitRecorder()
    : handle(LocalDbService::database().getHandle()) {
    lastTotal = sqlite3_total_changes(handle);
    sqlite3_commit_hook(handle, &onCommit, this);
}

CommitRecorder::~CommitRecorder() {
    sqlite3_commit_hook(handle, nullptr, nullptr);
}

int CommitRecorder::onCommit(void* self) {
    auto& recorder = *static_cast<CommitRecorder*>(self);
    const int total = sqlite3_total_changes(recorder.handle);
    recorder.rowsPerCommit.push_back(total - recorder.lastTotal);
    recorder.lastTotal = total;
    // Zero lets the commit proceed; any other value would turn it into a rollback.
    return 0;
}
