// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/http_connection.h"

#include "http/proxy_header.h"
#include "http/refusal_reasons.h"
#include "http/request_target.h"

#include <algorithm>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/stream_traits.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <memory>
#include <optional>
#include <type_traits>

namespace korrowin::server::http {

namespace {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace beast_http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;

// A client that takes no part of the answer for this long is dropped.
constexpr auto writeStallLimit = std::chrono::seconds(30);
// How long a closing TLS connection waits for the client's close_notify.
constexpr auto tlsShutdownLimit = std::chrono::seconds(2);
// After a refusal whose body was not read, the server reads and drops what still comes for a
// while before closing: a close with unread data resets the connection, and a client that is
// still sending would lose the answer.
constexpr auto lingerLimit = std::chrono::seconds(2);
constexpr std::size_t lingerBytes = 1024 * 1024;
// What is read ahead of the parser; chunk headers and trailers must fit in it too.
constexpr std::size_t readBufferBytes = 64 * 1024;

using PlainStream = tcp::socket;
using TlsStream = beast::ssl_stream<tcp::socket>;

bool isParseError(const error_code& error) {
    return error.category() ==
               beast_http::make_error_code(beast_http::error::bad_target).category() &&
           error != beast_http::error::end_of_stream && error != beast_http::error::partial_message;
}

bool isIdentity(std::string_view coding) {
    std::string lower(coding);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.empty() || lower == "identity";
}

// An IPv4 peer of a dual-stack socket appears as ::ffff:a.b.c.d.
asio::ip::address plainForm(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    return address;
}

bool isTrustedProxy(const asio::ip::address& peer,
                    const std::vector<asio::ip::address>& trustedProxies) {
    return std::any_of(trustedProxies.begin(), trustedProxies.end(),
                       [&](const auto& proxy) { return plainForm(proxy) == plainForm(peer); });
}

bool expectsContinue(const beast_http::request_header<>& header) {
    std::string expect(header[beast_http::field::expect]);
    std::transform(expect.begin(), expect.end(), expect.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return expect == "100-continue";
}

template <class Stream>
class HttpConnection : public std::enable_shared_from_this<HttpConnection<Stream>> {
public:
    template <class... StreamArguments>
    explicit HttpConnection(ConnectionServices& services, StreamArguments&&... arguments)
        : services(services)
        , config(services.config)
        , stream(std::forward<StreamArguments>(arguments)...)
        , deadline(stream.get_executor())
        , buffer(readBufferBytes) {
        ++services.openConnections;
        error_code failed;
        const auto peer = socket().remote_endpoint(failed);
        record.remoteAddress = failed ? "-" : peer.address().to_string();
        peerGone = static_cast<bool>(failed);
        behindProxy = !failed && isTrustedProxy(peer.address(), services.trustedProxies);
    }
    ~HttpConnection() { --services.openConnections; }

    void start() {
        // The first request's headers are due within the header time from the connection's
        // start, PROXY header and handshake included.
        armDeadline(config.headerTimeout);
        if (behindProxy) {
            return readProxyBytes();
        }
        // A peer that reset the connection before it was accepted has no address to tell it from
        // a trusted proxy, so nothing it sent is taken without a header. (HAProxy's health checks
        // send their header and reset at once.)
        if (peerGone && !services.trustedProxies.empty()) {
            return closeNow();
        }
        startSession();
    }

private:
    // What is read past the header is the client's: the start of its TLS handshake or request.
    void readProxyBytes() {
        socket().async_read_some(
            buffer.prepare(maximumProxyHeaderBytes),
            [self = this->shared_from_this()](error_code error, std::size_t read) {
                self->buffer.commit(read);
                self->onProxyHeader(error);
            });
    }

    void onProxyHeader(const error_code& error) {
        const auto received = buffer.data();
        const auto header = readProxyHeader(
            std::string_view(static_cast<const char*>(received.data()), received.size()));
        if (header.state == ProxyHeader::State::complete) {
            buffer.consume(header.length);
            record.remoteAddress = header.clientAddress.value_or(record.remoteAddress);
            return startSession();
        }
        if (header.state == ProxyHeader::State::incomplete && !error) {
            return readProxyBytes();
        }
        // A health check may connect and leave without a word; anything else here is a proxy
        // set up without the header, or someone else on its address.
        if (buffer.size() > 0) {
            services.log.event(record.remoteAddress + " sent no valid PROXY header; closed");
        }
        closeNow();
    }

    void startSession() {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            // Bytes read with a PROXY header may hold the start of the handshake.
            stream.async_handshake(
                asio::ssl::stream_base::server, buffer.data(),
                [self = this->shared_from_this()](error_code error, std::size_t) {
                    self->buffer.clear();
                    error ? self->closeNow() : self->readHeader();
                });
        } else {
            readHeader();
        }
    }

    tcp::socket& socket() { return beast::get_lowest_layer(stream); }

    // A wait that already ran out when the deadline moved is queued beyond cancelling; its
    // generation tells it apart from the current one.
    void armDeadline(std::chrono::steady_clock::duration limit) {
        expired = false;
        deadline.expires_after(limit);
        deadline.async_wait(
            [weak = this->weak_from_this(), generation = ++deadlineGeneration](error_code error) {
                const auto self = weak.lock();
                if (self && !error && generation == self->deadlineGeneration) {
                    self->onDeadline();
                }
            });
    }

    void disarmDeadline() {
        ++deadlineGeneration;
        deadline.cancel();
    }

    // A late request is cancelled so that its read can still answer 408; anything else that
    // overruns is simply dropped.
    void onDeadline() {
        expired = true;
        error_code ignored;
        if (readingRequest) {
            socket().cancel(ignored);
        } else {
            closeNow();
        }
    }

    void readHeader() {
        readingRequest = true;
        parser.emplace();
        parser->header_limit(static_cast<std::uint32_t>(config.maxHeaderBytes));
        parser->body_limit(config.maxBodyBytes);
        beast_http::async_read_header(
            stream, buffer, *parser,
            [self = this->shared_from_this()](error_code error, std::size_t) {
                self->onHeader(error);
            });
    }

    void onHeader(const error_code& error) {
        if (error) {
            const bool startedRequest = parser->got_some() || buffer.size() > 0;
            if (expired) {
                return startedRequest ? refuse(408) : closeNow();
            }
            if (error == beast_http::error::header_limit ||
                error == beast_http::error::buffer_overflow) {
                return refuse(431);
            }
            if (error == beast_http::error::body_limit) {
                return refuse(413);
            }
            return isParseError(error) ? refuse(400) : closeNow();
        }
        const auto& header = parser->get();
        record.method = std::string(header.method_string());
        record.path = parseRequestTarget(header.target()).path;
        if (tooManyFields()) {
            return refuse(431);
        }
        for (const auto& field : header) {
            if (field.name() == beast_http::field::content_encoding && !isIdentity(field.value())) {
                return refuse(415);
            }
        }
        if (parser->is_done()) {
            return dispatch();
        }
        if (expectsContinue(header)) {
            return sendContinue();
        }
        readBody();
    }

    bool tooManyFields() const {
        const auto& fields = parser->get();
        return static_cast<std::size_t>(std::distance(fields.begin(), fields.end())) >
               config.maxHeaderFields;
    }

    void sendContinue() {
        interim.emplace(beast_http::status::continue_, 11);
        beast_http::async_write(stream, *interim,
                                [self = this->shared_from_this()](error_code error, std::size_t) {
                                    error ? self->closeNow() : self->readBody();
                                });
    }

    void readBody() {
        readingRequest = true;
        armDeadline(config.bodyTimeout);
        beast_http::async_read(stream, buffer, *parser,
                               [self = this->shared_from_this()](error_code error, std::size_t) {
                                   self->onBody(error);
                               });
    }

    void onBody(const error_code& error) {
        if (error) {
            if (expired) {
                return refuse(408);
            }
            if (error == beast_http::error::body_limit) {
                return refuse(413);
            }
            return isParseError(error) ? refuse(400) : closeNow();
        }
        // Trailer fields of a chunked body count with the headers.
        if (tooManyFields()) {
            return refuse(431);
        }
        dispatch();
    }

    ApiRequest takeRequest() {
        auto message = parser->release();
        keepAlive = message.keep_alive();
        version = message.version();
        answersHead = message.method() == beast_http::verb::head;
        ApiRequest request;
        request.method = record.method;
        auto target = parseRequestTarget(message.target());
        request.path = std::move(target.path);
        request.query = std::move(target.query);
        for (const auto& field : message) {
            request.headers.emplace_back(std::string(field.name_string()),
                                         std::string(field.value()));
        }
        request.body = std::move(message.body());
        request.remoteAddress = record.remoteAddress;
        return request;
    }

    // The route runs on a worker; its answer comes back to this connection's strand.
    void dispatch() {
        readingRequest = false;
        disarmDeadline();
        requestRead = Clock::now();
        asio::post(services.workers, [self = this->shared_from_this(),
                                      request = takeRequest()]() mutable {
            ApiResponse answer;
            try {
                answer = self->services.answer(request);
            } catch (const std::exception&) {
                answer = {.status = 500,
                          .body = "Internal server error",
                          .contentType = "text/plain; charset=utf-8"};
            }
            asio::post(self->stream.get_executor(), [self, answer = std::move(answer)]() mutable {
                self->record.ownerId = answer.ownerId;
                self->record.elapsed = Clock::now() - self->requestRead;
                self->send(std::move(answer), !self->keepAlive);
            });
        });
    }

    // Answers by the HTTP layer itself end the connection: the request was not read whole, or
    // came too late, or broke HTTP.
    void refuse(int status) {
        lingerAfterWrite = parser && parser->got_some() && !parser->is_done() && !expired;
        send({.status = status,
              .body = refusalReason(status),
              .contentType = "text/plain; charset=utf-8"},
             true);
    }

    void send(ApiResponse answer, bool close) {
        readingRequest = false;
        record.status = answer.status;
        closeAfterWrite = close;
        response.emplace(static_cast<beast_http::status>(answer.status), version);
        if (!answer.contentType.empty()) {
            response->set(beast_http::field::content_type, answer.contentType);
        }
        if (!answer.contentEncoding.empty()) {
            response->set(beast_http::field::content_encoding, answer.contentEncoding);
        }
        response->body() = std::move(answer.body);
        response->keep_alive(!close);
        response->prepare_payload();
        if (answersHead) {
            response->body().clear();
        }
        serializer.emplace(*response);
        writeSome();
    }

    // The answer goes out piece by piece, so the stall limit applies to each piece and a large
    // answer to a slow but steady client is not cut off.
    void writeSome() {
        armDeadline(writeStallLimit);
        beast_http::async_write_some(
            stream, *serializer, [self = this->shared_from_this()](error_code error, std::size_t) {
                if (error) {
                    self->services.log.write(self->record);
                    return self->closeNow();
                }
                self->serializer->is_done() ? self->afterWrite() : self->writeSome();
            });
    }

    void afterWrite() {
        services.log.write(record);
        record = {.remoteAddress = record.remoteAddress};
        serializer.reset();
        response.reset();
        if (lingerAfterWrite) {
            return linger();
        }
        if (closeAfterWrite) {
            return closeGracefully();
        }
        answersHead = false;
        version = 11;
        armDeadline(config.headerTimeout);
        readHeader();
    }

    void linger() {
        error_code ignored;
        socket().shutdown(tcp::socket::shutdown_send, ignored);
        armDeadline(lingerLimit);
        drain();
    }

    void drain() {
        buffer.clear();
        socket().async_read_some(
            buffer.prepare(readBufferBytes),
            [self = this->shared_from_this()](error_code error, std::size_t read) {
                self->drained += read;
                error || self->drained >= lingerBytes ? self->closeNow() : self->drain();
            });
    }

    void closeGracefully() {
        if constexpr (std::is_same_v<Stream, TlsStream>) {
            armDeadline(tlsShutdownLimit);
            stream.async_shutdown(
                [self = this->shared_from_this()](error_code) { self->closeNow(); });
        } else {
            closeNow();
        }
    }

    void closeNow() {
        disarmDeadline();
        error_code ignored;
        socket().shutdown(tcp::socket::shutdown_both, ignored);
        socket().close(ignored);
    }

    ConnectionServices& services;
    const ServerConfig& config;
    bool peerGone = false;
    bool behindProxy = false;
    Stream stream;
    asio::steady_timer deadline;
    std::uint64_t deadlineGeneration = 0;
    beast::flat_buffer buffer;
    // While a request is read, its deadline cancels the read, which then answers 408; at any
    // other time a deadline drops the connection.
    bool readingRequest = false;
    bool expired = false;
    std::optional<beast_http::request_parser<beast_http::string_body>> parser;
    std::optional<beast_http::response<beast_http::empty_body>> interim;
    std::optional<beast_http::response<beast_http::string_body>> response;
    std::optional<beast_http::response_serializer<beast_http::string_body>> serializer;
    bool keepAlive = false;
    bool answersHead = false;
    unsigned version = 11;
    bool closeAfterWrite = false;
    bool lingerAfterWrite = false;
    std::size_t drained = 0;
    Clock::time_point requestRead;
    AccessRecord record;
};
} // namespace

void serveConnection(tcp::socket socket, ConnectionServices& services, asio::ssl::context* tls) {
    if (tls != nullptr) {
        std::make_shared<HttpConnection<TlsStream>>(services, std::move(socket), *tls)->start();
    } else {
        std::make_shared<HttpConnection<PlainStream>>(services, std::move(socket))->start();
    }
}

} // namespace korrowin::server::http
