#pragma once

#include <memory>

class MainScreen;

// The root application object: the program's title, look and locale, and its home page, the
// main window. A QApplication must exist before it is made.
class VellamoorApp {
public:
    VellamoorApp();
    ~VellamoorApp();
    VellamoorApp(const VellamoorApp&) = delete;
    VellamoorApp& operator=(const VellamoorApp&) = delete;

    MainScreen& home() const { return *mainScreen; }

private:
    std::unique_ptr<MainScreen> mainScreen;
};
