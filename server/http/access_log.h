// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace korrowin::server::http {

// What one access log line tells about a request and its answer.
struct AccessRecord {
    std::string remoteAddress;
    std::string method = "-"; // "-" when the request line never arrived whole
    std::string path = "-";   // decoded, without its query
    int status = 0;
    // From the whole request read to the answer handed over; none for a refusal by the HTTP layer.
    std::optional<std::chrono::steady_clock::duration> elapsed;
    std::string ownerId;
};

// One line per request: time, client address, method, path without its query (a query may carry
// anything), status, duration and the authenticated owner; and a line of its own for what the
// server did beside answering, such as sending a mail. Never a header or body value, so no
// password or token can reach it.
class AccessLog {
public:
    explicit AccessLog(std::ostream& out);

    // A route names its owner on the thread that runs it, once the password is checked; the
    // thread hands the name on to the request's line with takeAuthenticatedOwner, which clears
    // it for the next request.
    static void ownerAuthenticated(const std::string& ownerId);
    static std::string takeAuthenticatedOwner();

    void write(const AccessRecord& record);
    // The time and the text, which must hold nothing secret.
    void event(const std::string& text);

private:
    void writeLine(const std::string& line);

    std::mutex mutex;
    std::ostream& out;
};

} // namespace korrowin::server::http
