// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/api_request.h"

#include <string>
#include <string_view>

namespace korrowin::server::http {

// The path and the query of a request target ("/sync?since=..."), percent-decoded; in the query a
// "+" stands for a space as well. A malformed escape is kept as it was sent.
struct RequestTarget {
    std::string path;
    ApiRequest::Pairs query;
};
RequestTarget parseRequestTarget(std::string_view target);

} // namespace korrowin::server::http
