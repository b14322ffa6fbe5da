// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/router.h"

#include <optional>

namespace korrowin::server::http {

namespace {
// The matched segment for "/a/*", the empty text for an exact path; none when it does not match.
std::optional<std::string> matchPath(const std::string& pattern, const std::string& path) {
    if (!pattern.ends_with("/*")) {
        return pattern == path ? std::optional<std::string>("") : std::nullopt;
    }
    const std::string prefix = pattern.substr(0, pattern.size() - 1);
    // "/a/" fails for its empty segment and "/a/b/c" for its second slash; "/a/b" passes and
    // yields "b".
    if (!path.starts_with(prefix) || path.size() == prefix.size() ||
        path.find('/', prefix.size()) != std::string::npos) {
        return std::nullopt;
    }
    return path.substr(prefix.size());
}
} // namespace

void Router::add(std::string method, std::string path, Route route) {
    entries.push_back({std::move(method), std::move(path), route});
}

Router::Match Router::find(const std::string& method, const std::string& path) const {
    Match match{.refusal = 404};
    for (const auto& entry : entries) {
        if (auto parameter = matchPath(entry.path, path)) {
            if (entry.method != method) {
                // The search goes on, since a later entry may take the same path with this method;
                // 405 stands only when none does.
                match.refusal = 405;
                continue;
            }
            // The first entry that fits wins, so the order of adding matters where patterns
            // overlap.
            return {.route = entry.route, .refusal = 0, .parameter = std::move(*parameter)};
        }
    }
    return match;
}

} // namespace korrowin::server::http
