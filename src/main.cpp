#include "common/dev_log.h"
#include "common/path_text.h"
#include "services/store/local_db_service.h"
#include "ui/main_screen.h"
#include "ui/vellamoor_app.h"

#include <QApplication>
#include <QStandardPaths>
#include <cstdio>

namespace {

std::filesystem::path standardFolder(QStandardPaths::StandardLocation location) {
    const QString folder = QStandardPaths::writableLocation(location);
#ifdef _WIN32
    return std::filesystem::path(folder.toStdWString()); // a narrow path would be read as ANSI
#else
    return std::filesystem::path(folder.toStdString());
#endif
}

// The store's folders: the application-support folder, the databases folder that earlier builds'
// storage layer used (relative to the working directory), and the user's config folder for the
// owner password key. On Linux the first and the last follow XDG_DATA_HOME and XDG_CONFIG_HOME,
// which is how developers point a throwaway run at an empty folder.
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
    // No organisation name: the data folder is <per-user data>/Korrowin, not Korrowin/Korrowin.
    QCoreApplication::setApplicationName(QStringLiteral("Korrowin"));
    LocalDbService::configure(standardLocations());

    // The database is open before anything else exists; a failure here ends the program.
    try {
        LocalDbService::database();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Korrowin could not open its database: %s\n", failure.what());
        return 1;
    }
    devLog("SQLite database opened at: " +
           utf8PathText(LocalDbService::getPersistentDatabasePath()));

    QApplication application(argc, argv);
    VellamoorApp root;
    root.home().show();
    return QApplication::exec();
}
