// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

namespace korrowin::server::commands {

// Each returns the process's exit status.
int serveCommand(const std::vector<std::string>& arguments);
int addOwnerCommand(const std::vector<std::string>& arguments);
int resetOwnerPasswordCommand(const std::vector<std::string>& arguments);

} // namespace korrowin::server::commands
