// SPDX-License-Identifier: GPL-3.0-or-later

#include "driver_expectations.h"

// Folds a run's lines into the expected rows; ids left in cutOff carry over to the next call,
// which first forgets what was expected of them.
std::optional<std::string> Expectations::read(const DriverRun& run) {
    for (const auto& id : cutOff) {
        rows.erase(id); // whichever state it was left in is the truth now
    }
    cutOff.clear();
    for (const auto& line : run.lines) {
        if (line.starts_with("error ")) {
            return line;
        }
        if (line.starts_with("next")) {
            const auto ids = nextLineIds(line);
            cutOff = std::set(ids.begin(), ids.end());
        } else if (const auto row = parseRowLine(line)) {
            rows[row->id] = *row;
            // A row line is printed only after the change returned, so its outcome is now known.
            cutOff.erase(row->id);
        } else if (line == "done") {
            ++completedChanges;
        }
    }
    return std::nullopt;
}
