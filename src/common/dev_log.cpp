// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/dev_log.h"

#include <iostream>
#include <utility>

namespace {
DevLogSink& installedSink() {
    // Built on first use, so a line logged while other statics are still being initialised finds a
    // constructed sink, empty until one is installed.
    static DevLogSink sink;
    return sink;
}
} // namespace

void devLog(std::string_view line) {
    if (const auto& sink = installedSink()) {
        sink(line);
        return;
    }
#ifndef NDEBUG
    std::cerr << line << '\n';
#endif
}

DevLogSink setDevLogSink(DevLogSink sink) {
    return std::exchange(installedSink(), std::move(sink));
}
