// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <boost/asio/ssl/context.hpp>
#include <filesystem>

namespace korrowin::server::http {

// The server's TLS settings: TLS 1.3, and TLS 1.2 only with an ephemeral elliptic-curve key
// exchange (forward secrecy) and an AEAD cipher; no compression, no renegotiation. Throws
// std::invalid_argument when the certificate chain or the key cannot be used.
boost::asio::ssl::context makeTlsContext(const std::filesystem::path& certificateChain,
                                         const std::filesystem::path& key);

} // namespace korrowin::server::http
