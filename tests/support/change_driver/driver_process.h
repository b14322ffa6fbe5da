// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Runs korrowin_change_driver as a child process on a test's database and collects what it
// prints (the lines of change_lines.h).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// What one run of the driver printed, and how it ended.
struct DriverRun {
    std::vector<std::string> lines; // a last line without its newline was cut off and is left out
    bool killed = false;            // ended by our SIGKILL
    bool stoppedCleanly = false;    // ended by itself with status 0
};

class DriverProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the driver on the database in the application-support folder. Given a longest pause,
    // the driver waits a random time up to it between changes and ends, after the change in
    // progress, once stopAndCollect closes its input; without one it changes on until killed.
    DriverProcess(const std::filesystem::path& folder, std::uint32_t seed,
                  std::optional<std::chrono::milliseconds> longestPause = std::nullopt);
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Reads what arrives until the deadline, or until the awaited line has been printed when one
    // is named; false once the output has ended.
    bool readUntil(Clock::time_point deadline, std::string_view awaitedLine = {});
    // Takes what the driver has printed so far without waiting, so that a long run never fills
    // the pipe and stalls the driver in the middle of its output.
    void readAvailable();
    bool hasPrinted(std::string_view line) const;

    DriverRun killAndCollect();
    DriverRun stopAndCollect();

private:
    bool readOnce(int timeoutMs); // false once the output has ended
    DriverRun collect();

    pid_t pid = -1;
    int output = -1;
    int input = -1; // the write end of the driver's standard input; -1 once closed or never open
    bool collected = false;
    std::string text;
};
