// SPDX-License-Identifier: GPL-3.0-or-later

#include "throwaway_store.h"

#include "fuzz_input.h"
#include "services/store/local_db_service.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {
// Keeps one database in a temporary folder for the whole process and clears its tables on request.
// The folder path is the shared state: it is empty until openThrowawayStore has made the folder,
// then turns later calls into no-ops and tells the exit handler what to delete. Opening has to
// come first, as it points LocalDbService at that folder.
std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
}

void removeFolder() {
    LocalDbService::closeDatabaseForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(folder(), ignored);
}

std::filesystem::path temporaryParent() {
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error)) {
        return "/dev/shm";
    }
    return std::filesystem::temp_directory_path();
}
} // namespace

void openThrowawayStore() {
    if (!folder().empty()) {
        return;
    }
    std::string pattern = (temporaryParent() / "korrowin-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) {
        fuzzFailure("cannot make the throwaway store's folder", pattern);
    }
    folder() = pattern;
    // Registered after the static path was constructed, so at exit the handler runs before that
    // path is destroyed.
    std::atexit(removeFolder);
    silenceDevLog();
    LocalDbService::configure({
        .applicationSupportDirectory = folder() / "support",
        .legacyDatabasesDirectory = folder() / "legacy",
        .secretKeyDirectory = folder() / "config",
    });
    LocalDbService::database().exec("PRAGMA synchronous = OFF");
}

void emptyThrowawayStore() {
    LocalDbService::database().exec("DELETE FROM pending_sync; DELETE FROM transactions; "
                                    "DELETE FROM accounts; DELETE FROM app_state; "
                                    "DELETE FROM sqlite_sequence");
}

std::int64_t storeInteger(const std::string& sql) {
    return LocalDbService::database().execAndGet(sql).getInt64();
}
