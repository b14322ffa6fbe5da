// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

class MainScreen;

// The root application object: the program's title, look and locale, and its home page, the
// main window. A QApplication must exist before it is made.
class KorrowinApp {
public:
    KorrowinApp();
    ~KorrowinApp();
    KorrowinApp(const KorrowinApp&) = delete;
    KorrowinApp& operator=(const KorrowinApp&) = delete;

    MainScreen& home() const { return *mainScreen; }

private:
    std::unique_ptr<MainScreen> mainScreen;
};
