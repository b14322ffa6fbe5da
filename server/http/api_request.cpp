// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/api_request.h"

#include <algorithm>
#include <cctype>

namespace korrowin::server::http {

namespace {
// Looks up values in a request's name and value pairs by linear search, the first match winning.
// Header names match in any case, parameter names only exactly.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}
} // namespace

std::string ApiRequest::header(std::string_view name) const {
    const auto found = std::find_if(headers.begin(), headers.end(), [&](const auto& field) {
        return sameIgnoringCase(field.first, name);
    });
    // A missing header and one sent empty look the same to the caller.
    return found == headers.end() ? std::string() : found->second;
}

std::optional<std::string> ApiRequest::queryValue(std::string_view name) const {
    const auto found = std::find_if(query.begin(), query.end(),
                                    [&](const auto& parameter) { return parameter.first == name; });
    // Unlike a header, a parameter present with an empty value is told apart from a missing one,
    // which gives nullopt.
    return found == query.end() ? std::nullopt : std::optional(found->second);
}

} // namespace korrowin::server::http
