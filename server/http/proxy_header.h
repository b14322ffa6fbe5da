// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korrowin::server::http {

// Longest PROXY header taken. A version 1 line is at most 107 bytes by the protocol's own rule;
// version 2 puts the addresses and optional extensions after a 16-byte head, which HAProxy keeps
// to 28 bytes for IPv4 and 52 for IPv6 unless told to add extensions.
inline constexpr std::size_t maximumProxyHeaderBytes = 1024;

// The start of a connection from a proxy that speaks the PROXY protocol (HAProxy's send-proxy
// and send-proxy-v2): before any other byte, TLS included, it names the client it forwards.
struct ProxyHeader {
    enum class State { incomplete, malformed, complete };
    State state = State::incomplete;
    // Of a complete header: the bytes after it are the client's own.
    std::size_t length = 0;
    // The client's IP address as text; none when the header speaks for the proxy itself (LOCAL,
    // as in its health checks, or UNKNOWN) or names no IP client (a Unix socket), so that the
    // connection's own address stands.
    std::optional<std::string> clientAddress;
};

// Reads a version 1 (text) or version 2 (binary) header from the bytes received so far:
// incomplete while they can still become one, malformed as soon as they cannot or it would be
// longer than maximumProxyHeaderBytes. Only a stream (TCP) client is taken.
ProxyHeader readProxyHeader(std::string_view received);

} // namespace korrowin::server::http
