// SPDX-License-Identifier: GPL-3.0-or-later

#include "driver_process.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Runs the change driver as a child process, gathers its standard output in text through a pipe,
// and ends it by SIGKILL or by closing its input. While it runs, the read methods append whatever
// has arrived and hasPrinted searches it. Killing and stopping both finish in collect, which reads
// to the end of output, reaps the child and splits text into lines. A child that was never
// collected is killed and reaped by the destructor.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
};

// Both ends close on exec: a driver started later must not hold this one's ends open (its
// input would then never end).
Pipe newPipe() {
    int ends[2];
    if (pipe(ends) != 0 || fcntl(ends[0], F_SETFD, FD_CLOEXEC) != 0 ||
        fcntl(ends[1], F_SETFD, FD_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    return {.readEnd = ends[0], .writeEnd = ends[1]};
}
} // namespace

DriverProcess::DriverProcess(const std::filesystem::path& folder, std::uint32_t seed,
                             std::optional<std::chrono::milliseconds> longestPause) {
    // Everything the child needs is made before the fork: the tests that start it run other
    // threads, and between fork and exec the child may only make system calls.
    const std::string folderText = folder.string();
    const std::string seedText = std::to_string(seed);
    const std::string pauseText = longestPause ? std::to_string(longestPause->count()) : "";
    std::vector<char*> arguments = {const_cast<char*>(KORROWIN_CHANGE_DRIVER),
                                    const_cast<char*>(folderText.c_str()),
                                    const_cast<char*>(seedText.c_str())};
    if (longestPause) {
        arguments.push_back(const_cast<char*>(pauseText.c_str()));
    }
    arguments.push_back(nullptr);
    const Pipe printed = newPipe();
    const std::optional<Pipe> inputPipe = longestPause ? std::optional(newPipe()) : std::nullopt;
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);

    pid = fork();
    if (pid == 0) {
        // The copy dup2 makes does not close on exec, so it survives execv while the original pipe
        // ends close.
        dup2(printed.writeEnd, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO); // the developer log of a debug build
        if (inputPipe) {
            dup2(inputPipe->readEnd, STDIN_FILENO);
        }
        execv(KORROWIN_CHANGE_DRIVER, arguments.data());
        // Reached only if execv fails; _exit skips the exit handlers and stream buffers copied
        // from the parent.
        _exit(127);
    }
    close(quiet);
    // While the parent held this end open, reading the output would never reach its end.
    close(printed.writeEnd);
    output = printed.readEnd;
    if (inputPipe) {
        close(inputPipe->readEnd);
        input = inputPipe->writeEnd;
    }
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
}

DriverProcess::~DriverProcess() {
    if (!collected) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (input >= 0) {
        close(input);
    }
    close(output);
}

// False means the output ended or could not be read; a timeout also gives true, with text
// unchanged.
bool DriverProcess::readOnce(int timeoutMs) {
    pollfd ready{.fd = output, .events = POLLIN, .revents = 0};
    if (poll(&ready, 1, timeoutMs) <= 0) {
        return true;
    }
    char buffer[4096];
    const auto count = read(output, buffer, sizeof buffer);
    if (count <= 0) {
        return false;
    }
    text.append(buffer, static_cast<std::size_t>(count));
    return true;
}

// True once the line is there or the deadline has passed, false if the output ended first. With no
// awaited line, true can only mean the deadline passed.
bool DriverProcess::readUntil(Clock::time_point deadline, std::string_view awaitedLine) {
    while (Clock::now() < deadline && (awaitedLine.empty() || !hasPrinted(awaitedLine))) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A remainder of 0.4 ms truncates to 0, which would make poll return at once and the loop
        // spin; 1 makes it wait.
        if (!readOnce(static_cast<int>(std::max<std::int64_t>(left.count(), 1)))) {
            return false;
        }
    }
    return true;
}

void DriverProcess::readAvailable() {
    std::size_t before = 0;
    do {
        before = text.size();
    } while (readOnce(0) && text.size() != before);
}

bool DriverProcess::hasPrinted(std::string_view line) const {
    // The newline keeps a line that has only partly arrived from counting.
    return text.find(std::string(line) + '\n') != std::string::npos;
}

DriverRun DriverProcess::killAndCollect() {
    kill(pid, SIGKILL);
    return collect();
}

DriverRun DriverProcess::stopAndCollect() {
    if (input >= 0) {
        close(input);
        // Keeps the destructor from closing the same descriptor again.
        input = -1;
    }
    return collect();
}

DriverRun DriverProcess::collect() {
    // A driver still printing a minute after it was told to end is stuck.
    if (readUntil(Clock::now() + std::chrono::minutes(1))) {
        kill(pid, SIGKILL);
        // Output written before the kill is still in the pipe and is read to its end.
        while (readUntil(Clock::now() + std::chrono::seconds(10))) {
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    collected = true;
    DriverRun run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    run.stoppedCleanly = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::size_t start = 0;
    // Text after the last newline is dropped: "done\nrow r7" gives only "done", so a line cut
    // short by a kill is not passed on.
    for (auto end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        run.lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return run;
}
