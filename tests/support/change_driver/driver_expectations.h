// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "change_lines.h"
#include "driver_process.h"

#include <map>
#include <optional>
#include <set>
#include <string>

// What the driver's runs on one database promise: the last printed state of every row a
// returned change touched, and the rows of a change a kill cut off (which may or may not have
// happened).
struct Expectations {
    std::map<std::string, PrintedRow> rows;
    std::set<std::string> cutOff;
    int completedChanges = 0;

    // Takes in the lines of the next run; returns the driver's own error line, if it printed one.
    std::optional<std::string> read(const DriverRun& run);
};
