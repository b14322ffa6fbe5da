// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <ctime>
#include <string>

// The current local wall-clock time as ISO-8601 text without a zone designator:
// YYYY-MM-DDTHH:MM:SS.mmm, followed by three more microsecond digits when they are not zero.
// Every timestamp this program writes (created_at, updated_at, deleted_at, queue items) uses it.
std::string localTimestampNow();
// The same text for any moment.
std::string localTimestampAt(std::chrono::system_clock::time_point moment);

// The calendar fields of a moment in the local time zone.
std::tm localCalendarTime(std::time_t moment);
