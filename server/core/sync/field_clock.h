// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

namespace korrowin::server::sync {

// A field's clock is a hybrid logical clock as text: "<milliseconds, 15 digits>-<counter, 5
// digits>-<device>", the device 1 to 64 of [0-9a-z-]. Widths are fixed so that comparing the
// texts compares the clocks: time first, then the counter, then the device as a tie-break.
bool isFieldClock(std::string_view text);

// The clock the server gives a field that a client without clocks changed, from the change's
// stamp in microseconds since the epoch: its millisecond, and the microsecond within it as the
// counter, so that the server's clocks grow with its stamps.
std::string serverFieldClock(long long stampMicroseconds);

} // namespace korrowin::server::sync
