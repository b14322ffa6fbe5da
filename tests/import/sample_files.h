// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

// The bytes of a file in tests/import/samples.
inline std::string sampleBytes(const std::string& name) {
    std::ifstream in(std::string(KORROWIN_IMPORT_SAMPLES) + "/" + name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Missing sample file " + name);
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}
