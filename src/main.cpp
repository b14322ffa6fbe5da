#include "common/dev_log.h"
#include "services/store/local_db_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdio>

namespace {

std::filesystem::path standardFolder(QStandardPaths::StandardLocation location) {
    return std::filesystem::path(QStandardPaths::writableLocation(location).toStdString());
}

// The store's folders: the application-support folder, the databases folder that earlier builds'
// storage layer used (relative to the working directory), and the user's config folder for the
// owner password key.
LocalDbLocations standardLocations() {
    return LocalDbLocations{
        .applicationSupportDirectory = standardFolder(QStandardPaths::AppDataLocation),
        .legacyDatabasesDirectory =
            std::filesystem::current_path() / ".dart_tool" / "sqflite_common_ffi" / "databases",
        .secretKeyDirectory = standardFolder(QStandardPaths::AppConfigLocation),
    };
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setOrganizationName(QStringLiteral("Korrowin"));
    QCoreApplication::setApplicationName(QStringLiteral("Korrowin"));
    LocalDbService::configure(standardLocations());

    // The database is open before anything else exists; a failure here ends the program.
    LocalDbService::database();
    const auto path = LocalDbService::getPersistentDatabasePath().string();
    devLog("SQLite database opened at: " + path);

    QCoreApplication app(argc, argv);
    std::printf("Korrowin database: %s\n", path.c_str());
    return 0;
}
