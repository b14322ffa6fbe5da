// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <openssl/ssl.h>
#include <optional>
#include <string>
#include <string_view>

// A connection to the server that sends exactly the bytes a test gives it, for requests no
// well-behaved client makes: a trickle, an endless body, a flood of headers. It trusts any
// certificate, since what the tests look at is the HTTP layer behind the handshake.
class RawConnection {
public:
    enum class Layer { tcpOnly, tls };

    // `preface` goes out first, before any TLS handshake, as a proxy puts its PROXY protocol
    // header in front of a client's connection.
    explicit RawConnection(int port, Layer layer = Layer::tls, std::string_view preface = {});
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the server has closed the connection.
    bool send(std::string_view bytes);
    // True while the server has neither answered nor closed; does not wait.
    bool isQuiet();
    // Everything the server sends until it closes the connection; nothing when it is still open
    // after `wait`.
    std::optional<std::string> readUntilClosed(std::chrono::milliseconds wait);

private:
    bool readable(std::chrono::milliseconds wait);

    int socket = -1;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
};

// The parts of an HTTP/1.1 answer as received.
struct RawAnswer {
    int status = 0;
    std::string head; // status line and headers
    std::string body;
};
// An unparseable text gives status 0.
RawAnswer parseAnswer(const std::string& received);

// Whether a TLS handshake with the server succeeds when the client offers only one protocol
// version and these cipher suites (OpenSSL's names; for TLS 1.3 its suite names).
bool tlsHandshakeSucceeds(int port, int version, const std::string& ciphers);
