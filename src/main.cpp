// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/dev_log.h"
#include "common/path_text.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/korrowin_app.h"
#include "ui/main_screen.h"
#include "ui/store_work_drain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>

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

// --version and --help are the only options. They are read before the database or the toolkit
// starts, so both answer without a display and without touching the user's data; anything else
// on the command line is refused.
void readCommandLine(int argc, char* argv[]) {
    QStringList arguments;
    for (int index = 0; index < argc; ++index) {
        arguments.append(QString::fromLocal8Bit(argv[index]));
    }
    QCommandLineParser parser;
    // "-platform" and the like are refused as one unknown word, not as eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Check register for personal finances. It keeps its data in the per-user "
                       "data folder and takes no other options."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    parser.addVersionOption();
    parser.process(arguments);
    if (parser.isSet(help)) {
        // Before the application object exists Qt calls the program "<executable_name>".
        const QString text = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                       QStringLiteral("korrowin"));
        std::fputs(qPrintable(text), stdout);
        std::exit(EXIT_SUCCESS);
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "korrowin: unexpected argument '%s'\n",
                     qPrintable(parser.positionalArguments().constFirst()));
        std::exit(EXIT_FAILURE);
    }
}

// The icon the desktop file names, from the icon theme; the copies built into the program serve
// where it is not installed.
QIcon applicationIcon() {
    QIcon builtIn;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        builtIn.addFile(QStringLiteral(":/icons/korrowin-%1.png").arg(size), QSize(size, size));
    }
    return QIcon::fromTheme(QStringLiteral(KORROWIN_APP_ID), builtIn);
}

} // namespace

int main(int argc, char* argv[]) {
    // No organisation name: the data folder is <per-user data>/Korrowin, not Korrowin/Korrowin.
    QCoreApplication::setApplicationName(QStringLiteral("Korrowin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORROWIN_VERSION));
    readCommandLine(argc, argv);
    LocalDbService::configure(standardLocations());

    // The database is open before anything else exists; a failure here ends the program. The
    // store thread opens it first, since it makes or upgrades the file: only it writes.
    try {
        waitOnStoreThread([] { LocalDbService::database(); });
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "Korrowin could not open its database: %s\n", failure.what());
        return 1;
    }
    devLog("SQLite database opened at: " +
           utf8PathText(LocalDbService::getPersistentDatabasePath()));

    // The desktop file's id names the window's application to the desktop (its entry, icon and
    // title in task lists).
    QGuiApplication::setDesktopFileName(QStringLiteral(KORROWIN_APP_ID));
    QApplication application(argc, argv);
    QApplication::setWindowIcon(applicationIcon());
    KorrowinApp root;
    root.home().show();
    const int exitCode = QApplication::exec();
    finishStoreWorkBeforeQuitting();
    return exitCode;
}
