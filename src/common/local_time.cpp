// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/local_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

// Turns a moment into local timestamp text: the calendar fields come from whole seconds through
// localCalendarTime, the fraction from the clock's own microseconds. The text carries no zone, so
// it cannot be turned back into a moment without knowing the zone it was written in.
std::string localTimestampNow() {
    return localTimestampAt(std::chrono::system_clock::now());
}

std::string localTimestampAt(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto micros =
        duration_cast<std::chrono::microseconds>(moment.time_since_epoch()).count() % 1'000'000;
    const std::time_t seconds = system_clock::to_time_t(moment);
    const std::tm local = localCalendarTime(seconds);

    char text[40];
    int length = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d",
                               local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                               local.tm_min, local.tm_sec, static_cast<int>(micros / 1000));
    // 250000 microseconds end the text with ".250", 250042 with ".250042".
    if (micros % 1000 != 0) {
        length += std::snprintf(text + length, sizeof text - length, "%03d",
                                static_cast<int>(micros % 1000));
    }
    return std::string(text, length);
}

std::tm localCalendarTime(std::time_t moment) {
    // The result goes into the caller's own structure; std::localtime would hand out one shared
    // buffer that another thread may overwrite.
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local,
                &moment); // Windows has no localtime_r; its localtime_s takes the result first
#else
    localtime_r(&moment, &local);
#endif
    return local;
}
