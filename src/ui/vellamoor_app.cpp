/*
 * Sets the display name, the default locale and the light theme before it builds the main window,
 * whose widgets are then created under them.
 */
#include "ui/vellamoor_app.h"

#include "rules/register_texts.h"
#include "ui/main_screen.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLocale>

VellamoorApp::VellamoorApp() {
    QGuiApplication::setApplicationDisplayName(toQString(appTitle));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyLightTheme(*qApp);
    mainScreen = std::make_unique<MainScreen>();
}

VellamoorApp::~VellamoorApp() = default;
