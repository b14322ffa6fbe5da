// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/access_log.h"

#include <iomanip>
#include <sstream>
#include <utility>

namespace korrowin::server::http {

namespace {
// A route runs from start to answer on one worker thread.
thread_local std::string authenticatedOwner;

std::string utcNow() {
    const auto now = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t(now);
    // Taken from the same clock reading as the seconds, so that the two parts belong together; the
    // padding prints 7 as ".007".
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm parts{};
    // gmtime_r fills this call's own struct, where gmtime would share one buffer between threads.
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
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would turn into question marks.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            c = '?';
        }
    }
    return shown;
}
} // namespace

AccessLog::AccessLog(std::ostream& out)
    : out(out) {}

void AccessLog::ownerAuthenticated(const std::string& ownerId) {
    authenticatedOwner = ownerId;
}

std::string AccessLog::takeAuthenticatedOwner() {
    // Empties the slot while reading it, so the next request on this thread does not inherit the
    // owner. A second call gives empty text.
    return std::exchange(authenticatedOwner, {});
}

void AccessLog::write(const AccessRecord& record) {
    std::ostringstream line;
    line << utcNow() << ' ' << record.remoteAddress << ' ' << printable(record.method) << ' '
         << printable(record.path) << ' ' << record.status << ' ';
    if (record.elapsed) {
        const auto elapsed = std::chrono::duration<double, std::milli>(*record.elapsed);
        line << std::fixed << std::setprecision(1) << elapsed.count() << "ms";
    } else {
        line << '-';
    }
    line << " owner=" << (record.ownerId.empty() ? "-" : record.ownerId) << '\n';
    writeLine(line.str());
}

void AccessLog::event(const std::string& text) {
    writeLine(utcNow() + ' ' + printable(text) + '\n');
}

void AccessLog::writeLine(const std::string& line) {
    // One lock covers the write and the flush, so lines from different threads do not mix. The
    // time was taken earlier, so neighbouring lines can be slightly out of order.
    const std::lock_guard lock(mutex);
    out << line << std::flush;
}

} // namespace korrowin::server::http
