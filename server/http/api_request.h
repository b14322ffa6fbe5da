// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korrowin::server::http {

// A request as the routes see it, read whole and within the limits by the HTTP layer.
struct ApiRequest {
    using Pairs = std::vector<std::pair<std::string, std::string>>;

    std::string method;
    std::string path; // percent-decoded, without the query
    Pairs query;      // decoded, in the order sent
    Pairs headers;
    std::string body;
    std::string remoteAddress;
    std::string pathParameter; // the segment a route's "*" matched

    // The first header of this name, compared without regard to case; empty when there is none.
    std::string header(std::string_view name) const;
    // The first query parameter of this name.
    std::optional<std::string> queryValue(std::string_view name) const;
};

struct ApiResponse {
    int status = 200;
    std::string body;
    std::string contentType;
    std::string contentEncoding; // "gzip" when the body is compressed for the client
    // The owner the request was made as, once the route checked the password; for the access log.
    std::string ownerId;
};

} // namespace korrowin::server::http
