// SPDX-License-Identifier: GPL-3.0-or-later

#include "raw_connection.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {
using Clock = std::chrono::steady_clock;

// Opens TCP or TLS connections to a local server, sends the exact bytes it is given and watches
// what the server does with them. The RawConnection constructor connects, sends the preface in the
// clear and only then makes the handshake. After that, reading and writing go through OpenSSL or
// straight to the socket, depending on whether ssl is set. Both isQuiet() and readUntilClosed()
// rest on readable(), which tells application data or an end from mere TLS housekeeping.
int connectTo(int port) {
    // A write to a connection the server has closed must fail, not end the test process.
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)pipeSignalIgnored;
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket < 0 ||
        ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (socket >= 0) {
            ::close(socket);
        }
        throw std::runtime_error("Cannot connect to the server");
    }
    // A server that neither reads nor closes must not hang the test.
    const timeval sendLimit{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &sendLimit, sizeof sendLimit);
    return socket;
}

// Minimum and maximum are the same, so the client offers exactly one protocol version. The caller
// owns the context and must free it.
SSL_CTX* clientContext(int version) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (context == nullptr || SSL_CTX_set_min_proto_version(context, version) != 1 ||
        SSL_CTX_set_max_proto_version(context, version) != 1) {
        throw std::runtime_error("Cannot make a TLS client context");
    }
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    // A server that ends the TCP connection without a TLS close_notify is then seen as an ordinary
    // end, not as a protocol error.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    return context;
}
} // namespace

RawConnection::RawConnection(int port, Layer layer, std::string_view preface)
    : socket(connectTo(port)) {
    // ssl is still null, so the preface goes out unencrypted; an empty one sends nothing and
    // succeeds. The destructor does not run when a constructor throws, so the failure paths here
    // release the socket themselves.
    if (!send(preface)) {
        ::close(socket);
        throw std::runtime_error("Cannot send the preface");
    }
    if (layer == Layer::tcpOnly) {
        return;
    }
    context = clientContext(TLS1_3_VERSION);
    // Widens the single version set by clientContext to the range from TLS 1.2 to TLS 1.3.
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    ssl = SSL_new(context);
    if (ssl == nullptr || SSL_set_fd(ssl, socket) != 1 || SSL_connect(ssl) != 1) {
        SSL_free(ssl);
        SSL_CTX_free(context);
        ::close(socket);
        throw std::runtime_error("The TLS handshake failed");
    }
}

RawConnection::~RawConnection() {
    // Both OpenSSL calls accept null, which is what a tcpOnly connection passes. SSL_free leaves a
    // socket given by SSL_set_fd open, so it is closed separately.
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(socket);
}

bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const int sent = ssl != nullptr
                             ? SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()))
                             : static_cast<int>(::send(socket, bytes.data(), bytes.size(), 0));
        // A write that stalls for the 10-second send limit also ends here, not only one to a
        // closed connection.
        if (sent <= 0) {
            return false;
        }
        // A call may take just part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool RawConnection::isQuiet() {
    return !readable(std::chrono::milliseconds(0));
}

// Waits for data or the end of the connection. The session tickets a TLS 1.3 server sends after
// the handshake are read and do not count.
bool RawConnection::readable(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    while (true) {
        // Bytes OpenSSL has already decrypted are no longer in the socket, so poll would not
        // report them.
        if (ssl != nullptr && SSL_pending(ssl) > 0) {
            return true;
        }
        // Clamped at 0 because poll takes a negative timeout as no limit at all.
        const auto left = std::max(
            std::chrono::milliseconds(0),
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
        pollfd waiting{.fd = socket, .events = POLLIN, .revents = 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) == 0) {
            return false;
        }
        if (ssl == nullptr) {
            return true;
        }
        // poll only knows that encrypted bytes came, perhaps just a ticket or part of a record,
        // and a blocking peek would then wait beyond the deadline. The old flags come back right
        // after it, since the other reads and writes count on a blocking socket.
        const int flags = ::fcntl(socket, F_GETFL);
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
        char byte = 0;
        const int peeked = SSL_peek(ssl, &byte, 1);
        const int error = SSL_get_error(ssl, peeked);
        ::fcntl(socket, F_SETFL, flags);
        // SSL_ERROR_WANT_READ means no application data yet, so the loop polls again for the time
        // left. Other outcomes, a close among them, are for the next read to report.
        if (peeked > 0 || error != SSL_ERROR_WANT_READ) {
            return true;
        }
    }
}

std::optional<std::string> RawConnection::readUntilClosed(std::chrono::milliseconds wait) {
    const auto deadline = Clock::now() + wait;
    std::string received;
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // The limit covers the whole answer, not each read, so a server that keeps trickling bytes
        // runs into it too.
        if (left.count() <= 0 || !readable(left)) {
            return std::nullopt;
        }
        char buffer[16384];
        const int read = ssl != nullptr
                             ? SSL_read(ssl, buffer, sizeof buffer)
                             : static_cast<int>(::recv(socket, buffer, sizeof buffer, 0));
        if (read <= 0) {
            return received;
        }
        received.append(buffer, static_cast<std::size_t>(read));
    }
}

RawAnswer parseAnswer(const std::string& received) {
    RawAnswer answer;
    const auto headEnd = received.find("\r\n\r\n");
    // Twelve characters reach just past the status code: "HTTP/1.1 " is 9 long and the code 3, so
    // "HTTP/1.1 404 Not Found" gives 404. The body is what follows the blank line, with any chunk
    // framing still in it.
    if (!received.starts_with("HTTP/1.") || received.size() < 12 || headEnd == std::string::npos) {
        return answer;
    }
    answer.status = std::stoi(received.substr(9, 3));
    answer.head = received.substr(0, headEnd);
    answer.body = received.substr(headEnd + 4);
    return answer;
}

bool tlsHandshakeSucceeds(int port, int version, const std::string& ciphers) {
    SSL_CTX* context = clientContext(version);
    // Level 0, so that the client really offers what the case names, whatever the system's
    // OpenSSL policy allows.
    const bool offered =
        version == TLS1_3_VERSION
            ? SSL_CTX_set_ciphersuites(context, ciphers.c_str()) == 1
            : SSL_CTX_set_cipher_list(context, (ciphers + ":@SECLEVEL=0").c_str()) == 1;
    if (!offered) {
        SSL_CTX_free(context);
        throw std::invalid_argument("OpenSSL does not know " + ciphers);
    }
    // Set for TLS 1.3 as well, whose suite list carries no @SECLEVEL.
    SSL_CTX_set_security_level(context, 0);
    const int socket = connectTo(port);
    SSL* ssl = SSL_new(context);
    const bool succeeded = SSL_set_fd(ssl, socket) == 1 && SSL_connect(ssl) == 1;
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(socket);
    return succeeded;
}
