// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <httplib.h>
#include <mutex>
#include <ostream>
#include <string>

// One line per request: time, client address, method, path without its query (a query may carry
// anything), status, duration and the authenticated owner; and a line of its own for what the
// server did beside answering, such as sending a mail. Never a header or body value, so no
// password or token can reach it.
class AccessLog {
public:
    explicit AccessLog(std::ostream& out);

    // Called as a request starts and once its owner is known, on the request's thread.
    static void requestStarted();
    static void ownerAuthenticated(const std::string& ownerId);

    void write(const httplib::Request& request, const httplib::Response& response);
    // The time and the text, which must hold nothing secret.
    void event(const std::string& text);

private:
    void writeLine(const std::string& line);

    std::mutex mutex;
    std::ostream& out;
};
