// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace korrowin::server::commands {

// Reads a password from standard input, never from the command line, where other users of the
// machine could see it: one line, without echo when a terminal is attached.
std::string readPasswordFromStdin(const std::string& prompt);

} // namespace korrowin::server::commands
