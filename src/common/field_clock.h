// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The clock a change of one field carries to the server, a hybrid logical clock: the wall clock
// in milliseconds, a counter for changes within one millisecond (or while the wall clock stands
// behind a clock already seen), and the device that made the change. Its text is
// "<milliseconds, 15 digits>-<counter, 5 digits>-<device>"; the widths are fixed so that comparing
// two texts compares the clocks, which is what the server does.
struct FieldClock {
    static constexpr std::int64_t largestCounter = 99999;

    std::int64_t milliseconds = 0;
    std::int64_t counter = 0;
    std::string device; // 1 to 64 of [0-9a-z-]

    std::string text() const;
    // None for text that is not a clock.
    static std::optional<FieldClock> parse(std::string_view text);
};

// The clock of a change made at wall time `nowMilliseconds` on `device`, after `last`, the newest
// clock the device has made or seen: always later than `last`, even when the wall clock went
// back or stands in the same millisecond.
FieldClock nextFieldClock(const std::optional<FieldClock>& last, std::int64_t nowMilliseconds,
                          const std::string& device);
