// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/api_request.h"
#include "http/server_context.h"

#include <string>
#include <vector>

namespace korrowin::server::http {

// Finds the route for a method and a decoded path. A path added as "/account/*" matches one more
// non-empty segment, which the route gets as the request's pathParameter.
class Router {
public:
    void add(std::string method, std::string path, Route route);

    struct Match {
        Route route = nullptr;
        int refusal = 0; // 404 for an unknown path, 405 for a method the path does not take
        std::string parameter;
    };
    Match find(const std::string& method, const std::string& path) const;

private:
    struct Entry {
        std::string method;
        std::string path;
        Route route;
    };
    std::vector<Entry> entries;
};

} // namespace korrowin::server::http
