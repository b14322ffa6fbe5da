// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/path_text.h"

std::string utf8PathText(const std::filesystem::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string(); // already the bytes the file system and SQLite use
#endif
}
