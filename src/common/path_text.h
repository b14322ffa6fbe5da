// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <filesystem>
#include <string>

// A path as UTF-8 text, the form SQLite takes file names in and the log writes. On Windows a
// path's narrow form is in the ANSI code page, which would garble (or fail on) a user folder
// with letters outside it.
std::string utf8PathText(const std::filesystem::path& path);
