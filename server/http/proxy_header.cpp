// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/proxy_header.h"

#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <cstdint>
#include <vector>

namespace korrowin::server::http {

namespace {
using State = ProxyHeader::State;

constexpr std::string_view textSignature = "PROXY ";
constexpr std::string_view binarySignature{"\r\n\r\n\0\r\nQUIT\n", 12};
// The protocol's limit on a version 1 line, "\r\n" included.
constexpr std::size_t longestTextHeader = 107;
constexpr std::size_t binaryHeadLength = 16;

ProxyHeader incomplete() {
    return {};
}

ProxyHeader malformed() {
    return {.state = State::malformed};
}

ProxyHeader complete(std::size_t length, std::optional<std::string> clientAddress = {}) {
    return {.state = State::complete, .length = length, .clientAddress = std::move(clientAddress)};
}

// Whether the bytes so far agree with the start of the signature.
bool beginsLike(std::string_view received, std::string_view signature) {
    const auto compared = std::min(received.size(), signature.size());
    return received.substr(0, compared) == signature.substr(0, compared);
}

// The address in the one text form inet_ntop writes, so that a client counts as one in the
// throttles however its proxy spelled it.
std::string addressText(int family, const void* address) {
    std::array<char, INET6_ADDRSTRLEN> text{};
    return inet_ntop(family, address, text.data(), text.size()) != nullptr ? text.data() : "";
}

std::optional<std::string> parsedAddress(int family, const std::string& text) {
    std::array<unsigned char, 16> address{};
    // inet_pton would stop at a NUL and take what comes before it.
    if (text.find('\0') != text.npos || inet_pton(family, text.c_str(), address.data()) != 1) {
        return std::nullopt;
    }
    return addressText(family, address.data());
}

bool isPort(std::string_view text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    return std::stoul(std::string(text)) <= 65535;
}

std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> found;
    std::size_t start = 0;
    for (std::size_t space = line.find(' '); space != line.npos; space = line.find(' ', start)) {
        found.emplace_back(line.substr(start, space - start));
        start = space + 1;
    }
    found.emplace_back(line.substr(start));
    return found;
}

// "PROXY TCP4 <client> <server> <client port> <server port>", TCP6 alike, or "PROXY UNKNOWN"
// followed by anything: single spaces, the addresses of the family named.
ProxyHeader readTextLine(std::string_view line, std::size_t length) {
    const auto rest = line.substr(textSignature.size());
    if (rest == "UNKNOWN" || rest.starts_with("UNKNOWN ")) {
        return complete(length);
    }
    const auto parts = words(rest);
    if (parts.size() != 5 || (parts[0] != "TCP4" && parts[0] != "TCP6") || !isPort(parts[3]) ||
        !isPort(parts[4])) {
        return malformed();
    }
    const int family = parts[0] == "TCP4" ? AF_INET : AF_INET6;
    auto client = parsedAddress(family, parts[1]);
    if (!client || !parsedAddress(family, parts[2])) {
        return malformed();
    }
    return complete(length, std::move(client));
}

ProxyHeader readText(std::string_view received) {
    if (!beginsLike(received, textSignature)) {
        return malformed();
    }
    const auto scanned = std::min(received.size(), longestTextHeader);
    for (std::size_t i = 0; i < scanned; ++i) {
        const char c = received[i];
        if (c == '\r' && i + 1 < received.size() && received[i + 1] != '\n') {
            return malformed();
        }
        if (c == '\n') {
            return i > 0 && received[i - 1] == '\r' ? readTextLine(received.substr(0, i - 1), i + 1)
                                                    : malformed();
        }
    }
    return received.size() >= longestTextHeader ? malformed() : incomplete();
}

// Head: signature, version and command, family and protocol, length of what follows.
ProxyHeader readBinary(std::string_view received) {
    if (!beginsLike(received, binarySignature)) {
        return malformed();
    }
    const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(received[at]); };
    constexpr std::uint8_t local = 0x20;
    constexpr std::uint8_t proxy = 0x21;
    if (received.size() > 12 && byte(12) != local && byte(12) != proxy) {
        return malformed();
    }
    if (received.size() < binaryHeadLength) {
        return incomplete();
    }
    const std::size_t length = binaryHeadLength + (std::size_t{byte(14)} << 8 | byte(15));
    if (length > maximumProxyHeaderBytes) {
        return malformed();
    }
    if (received.size() < length) {
        return incomplete();
    }
    // A LOCAL header's addresses, if any, are to be ignored; so are the extensions after the
    // addresses of a PROXY header.
    if (byte(12) == local) {
        return complete(length);
    }
    const auto addresses = received.data() + binaryHeadLength;
    const std::size_t addressBytes = length - binaryHeadLength;
    switch (byte(13)) {
    case 0x00: // unspecified
        return complete(length);
    case 0x11: // TCP over IPv4: client, server, client port, server port
        return addressBytes >= 12 ? complete(length, addressText(AF_INET, addresses)) : malformed();
    case 0x21: // TCP over IPv6
        return addressBytes >= 36 ? complete(length, addressText(AF_INET6, addresses))
                                  : malformed();
    case 0x31: // a stream Unix socket: two 108-byte paths
        return addressBytes >= 216 ? complete(length) : malformed();
    default: // datagrams, or a family the protocol does not have
        return malformed();
    }
}
} // namespace

ProxyHeader readProxyHeader(std::string_view received) {
    if (received.empty()) {
        return incomplete();
    }
    return received.front() == binarySignature.front() ? readBinary(received) : readText(received);
}

} // namespace korrowin::server::http
