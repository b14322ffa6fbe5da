// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/request_target.h"

namespace korrowin::server::http {

namespace {
// Splits a request target at its first "?" and percent-decodes the path and each query name and
// value on its own. Splitting comes before decoding, so an escaped "&" or "=" stays inside its
// value. hexValue gives -1 for a non-digit, by which decoded knows a malformed escape and copies
// it unchanged.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string decoded(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow: in "%4", 0 + 2 < 2 fails, so the percent sign is copied.
        const bool escape = text[i] == '%' && i + 2 < text.size();
        const int high = escape ? hexValue(text[i + 1]) : -1;
        const int low = escape ? hexValue(text[i + 2]) : -1;
        if (high >= 0 && low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += plusIsSpace && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}
} // namespace

RequestTarget parseRequestTarget(std::string_view target) {
    RequestTarget parsed;
    const auto queryStart = target.find('?');
    parsed.path = decoded(target.substr(0, queryStart), false);
    if (queryStart == std::string_view::npos) {
        return parsed;
    }
    std::string_view query = target.substr(queryStart + 1);
    while (!query.empty()) {
        const auto end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        if (!pair.empty()) {
            // Only the first "=" separates: "a=b=c" gives the name "a" and the value "b=c".
            const auto equals = pair.find('=');
            parsed.query.emplace_back(
                decoded(pair.substr(0, equals), true),
                equals == std::string_view::npos ? "" : decoded(pair.substr(equals + 1), true));
        }
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
    }
    return parsed;
}

} // namespace korrowin::server::http
