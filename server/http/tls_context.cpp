// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/tls_context.h"

#include <openssl/ssl.h>
#include <stdexcept>

namespace korrowin::server::http {

namespace {
// Both key types a certificate may carry; no RSA key exchange (no forward secrecy), no CBC.
constexpr const char* tls12Ciphers = "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
                                     "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
                                     "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
// OpenSSL configures TLS 1.3 suites through a separate call, so the TLS 1.2 list above has no
// effect on them.
constexpr const char* tls13Suites =
    "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
} // namespace

boost::asio::ssl::context makeTlsContext(const std::filesystem::path& certificateChain,
                                         const std::filesystem::path& key) {
    boost::asio::ssl::context tls(boost::asio::ssl::context::tls_server);
    // Still owned by tls; it must not be freed here.
    SSL_CTX* native = tls.native_handle();
    // Each of these calls returns 1 on success. Only a minimum version is set, which leaves TLS
    // 1.3 available.
    if (SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_cipher_list(native, tls12Ciphers) != 1 ||
        SSL_CTX_set_ciphersuites(native, tls13Suites) != 1) {
        throw std::runtime_error("OpenSSL refuses the server's TLS settings");
    }
    // With server preference, the order of the TLS 1.2 list above decides which shared cipher is
    // used, not the client's order.
    SSL_CTX_set_options(native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION |
                                    SSL_OP_CIPHER_SERVER_PREFERENCE);
    // The order matters: the last call compares the key with the certificate, so both must be
    // loaded before it.
    if (SSL_CTX_use_certificate_chain_file(native, certificateChain.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(native, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(native) != 1) {
        throw std::invalid_argument("The certificate or key file cannot be used");
    }
    return tls;
}

} // namespace korrowin::server::http
