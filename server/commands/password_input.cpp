// SPDX-License-Identifier: GPL-3.0-or-later

#include "password_input.h"

#include <iostream>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace korrowin::server::commands {

// Prompts and turns echo off when standard input is a terminal, and reads a piped line as it is.
std::string readPasswordFromStdin(const std::string& prompt) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        // Standard error keeps the prompt out of output that a script may capture.
        std::cerr << prompt << std::flush;
        ::tcgetattr(STDIN_FILENO, &saved);
        // Changes a copy, because the untouched settings are put back after the read.
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string password;
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The user's Enter was not echoed, so the cursor still stands on the prompt's line.
        std::cerr << '\n';
    }
    if (!read || password.empty()) {
        throw std::invalid_argument("No password was given on standard input");
    }
    return password;
}

} // namespace korrowin::server::commands
