// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/korrowin_app.h"

#include "rules/register_texts.h"
#include "ui/main_screen.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLocale>

// Sets the title, the default locale and the theme before the main window is built, so its widgets
// are created with them in place.
KorrowinApp::KorrowinApp() {
    QGuiApplication::setApplicationDisplayName(toQString(appTitle));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyLightTheme(*qApp);
    mainScreen = std::make_unique<MainScreen>();
}

// Defined where MainScreen is a complete type, which unique_ptr needs to delete it.
KorrowinApp::~KorrowinApp() = default;
