// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <stdexcept>
#include <string>

namespace korrowin::server::http {

// A request the HTTP layer answers with a status and a plain-text reason (401, 403, 429, ...).
class HttpRefusal : public std::runtime_error {
public:
    HttpRefusal(int status, const std::string& reason)
        : std::runtime_error(reason)
        , statusCode(status) {}
    int status() const { return statusCode; }

private:
    int statusCode;
};

} // namespace korrowin::server::http
