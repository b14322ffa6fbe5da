// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/access_log.h"

#include <chrono>
#include <iomanip>
#include <optional>
#include <sstream>

namespace {
using Clock = std::chrono::steady_clock;

// httplib handles a request from start to answer on one thread.
struct RequestTrace {
    std::optional<Clock::time_point> started;
    std::string ownerId;
};
thread_local RequestTrace trace;

std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    std::ostringstream text;
    text << std::put_time(&parts, "%Y-%m-%dT%H:%M:%S") << '.' << std::setw(3) << std::setfill('0')
         << millis << 'Z';
    return text.str();
}

// A decoded path can hold a line break, which would forge a second log line.
std::string printable(const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return shown;
}
} // namespace

AccessLog::AccessLog(std::ostream& out)
    : out(out) {}

void AccessLog::requestStarted() {
    trace = {Clock::now(), {}};
}

void AccessLog::ownerAuthenticated(const std::string& ownerId) {
    trace.ownerId = ownerId;
}

void AccessLog::write(const httplib::Request& request, const httplib::Response& response) {
    std::ostringstream line;
    line << utcNow() << ' ' << request.remote_addr << ' ' << request.method << ' '
         << printable(request.path) << ' ' << response.status << ' ';
    if (trace.started) {
        const auto elapsed =
            std::chrono::duration<double, std::milli>(Clock::now() - *trace.started);
        line << std::fixed << std::setprecision(1) << elapsed.count() << "ms";
    } else {
        line << '-';
    }
    line << " owner=" << (trace.ownerId.empty() ? "-" : trace.ownerId) << '\n';
    trace = {};
    writeLine(line.str());
}

void AccessLog::event(const std::string& text) {
    writeLine(utcNow() + ' ' + printable(text) + '\n');
}

void AccessLog::writeLine(const std::string& line) {
    const std::lock_guard lock(mutex);
    out << line << std::flush;
}
