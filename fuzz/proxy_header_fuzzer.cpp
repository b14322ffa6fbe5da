// SPDX-License-Identifier: GPL-3.0-or-later
// The server's reading of the PROXY protocol header a trusted proxy puts in front of a
// connection, versions 1 and 2. Input: the bytes the connection received so far, as they are.

#include "http/proxy_header.h"

#include "fuzz_input.h"

#include <arpa/inet.h>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

using korrowin::server::http::maximumProxyHeaderBytes;
using korrowin::server::http::ProxyHeader;
using korrowin::server::http::readProxyHeader;

namespace {
using State = ProxyHeader::State;

// An IPv4 or IPv6 address in the one text form inet_ntop writes, as throttles must key it.
bool isAddressText(const std::string& text) {
    for (const int family : {AF_INET, AF_INET6}) {
        std::array<unsigned char, 16> address{};
        std::array<char, INET6_ADDRSTRLEN> written{};
        if (inet_pton(family, text.c_str(), address.data()) == 1) {
            return inet_ntop(family, address.data(), written.data(), written.size()) != nullptr &&
                   text == written.data();
        }
    }
    return false;
}

bool sameHeader(const ProxyHeader& a, const ProxyHeader& b) {
    return a.state == b.state && a.length == b.length && a.clientAddress == b.clientAddress;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string received = inputText(data, size);
    const ProxyHeader header = readProxyHeader(received);
    switch (header.state) {
    case State::complete: {
        requireThat(header.length > 0 && header.length <= received.size() &&
                        header.length <= maximumProxyHeaderBytes,
                    "a complete header's length", std::to_string(header.length));
        if (header.clientAddress) {
            requireThat(isAddressText(*header.clientAddress), "a client address",
                        *header.clientAddress);
        }
        // The bytes after the header are the client's and change nothing; the header cut
        // short is waited for, not refused.
        const std::string alone = received.substr(0, header.length);
        requireThat(sameHeader(readProxyHeader(alone), header), "the header read alone");
        for (const std::size_t cut : {header.length - 1, header.length / 2}) {
            requireThat(readProxyHeader(alone.substr(0, cut)).state == State::incomplete,
                        "a beginning of a header not incomplete", std::to_string(cut));
        }
        break;
    }
    case State::incomplete:
        // The connection reads on only while this holds, so its reading stays bounded.
        requireThat(received.size() < maximumProxyHeaderBytes, "incomplete past the limit",
                    std::to_string(received.size()));
        break;
    case State::malformed:
        // Refused at once: no more bytes could have made it a header.
        requireThat(readProxyHeader(received + "\r\n").state == State::malformed &&
                        readProxyHeader(received + received).state == State::malformed,
                    "malformed, then not with more bytes");
        break;
    }
    return 0;
}
