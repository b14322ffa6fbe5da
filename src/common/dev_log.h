// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <string_view>

// The developer log. Debug builds write each line to stderr; release builds (NDEBUG) emit
// nothing. Tests install a sink to read the lines a behaviour is defined by.
// Never pass a password or any other secret to it.
void devLog(std::string_view line);

using DevLogSink = std::function<void(std::string_view line)>;

// Installs a sink that receives every line instead of stderr (also in release builds);
// an empty sink restores the default. Returns the sink that was installed before.
DevLogSink setDevLogSink(DevLogSink sink);
