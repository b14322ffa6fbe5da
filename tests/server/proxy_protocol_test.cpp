// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/api_server.h"
#include "http/proxy_header.h"
#include "raw_connection.h"
#include "server_fixture.h"

#include <map>
#include <pqxx/pqxx>
#include <sstream>
#include <thread>

using korrowin::server::http::ApiServer;
using korrowin::server::http::maximumProxyHeaderBytes;
using korrowin::server::http::ProxyHeader;
using korrowin::server::http::readProxyHeader;
using korrowin::server::http::ServerConfig;
using namespace std::chrono_literals;
using namespace std::string_literals;

namespace {
using State = ProxyHeader::State;

// A version 2 header: signature, version and command, family and protocol, the length of the
// rest, the rest.
std::string binaryHeader(unsigned char command, unsigned char family, const std::string& rest) {
    // The length is given because the signature holds a NUL as its fifth byte; built from the
    // literal alone, the string would end after four bytes.
    std::string header("\r\n\r\n\0\r\nQUIT\n", 12);
    header += static_cast<char>(command);
    header += static_cast<char>(family);
    // The length goes out high byte first: 216 bytes become 0x00 0xd8. It has two bytes, so `rest`
    // may be at most 65535 long.
    header += static_cast<char>(rest.size() >> 8);
    header += static_cast<char>(rest.size() & 0xff);
    return header + rest;
}

// Taking unsigned char lets the callers write values above 127, such as 203, which would be a
// narrowing error in a list of char where char is signed.
std::string bytes(std::initializer_list<unsigned char> values) {
    return {values.begin(), values.end()};
}

// In the command byte the upper four bits are the version and the lower four the command, so
// `local` and `proxy` are both version 2.
constexpr unsigned char local = 0x20;
constexpr unsigned char proxy = 0x21;
// In the family byte the upper four bits name the address family and the lower four the transport.
// `tcp6` has the same value as `proxy`, but the two stand in different bytes of the header.
constexpr unsigned char unspecified = 0x00;
constexpr unsigned char tcp4 = 0x11;
constexpr unsigned char udp4 = 0x12;
constexpr unsigned char tcp6 = 0x21;
constexpr unsigned char unixStream = 0x31;

// 203.0.113.7 port 51000 to 10.0.0.1 port 8443, as HAProxy sends them.
const std::string ipv4Block = bytes({203, 0, 113, 7, 10, 0, 0, 1, 0xc7, 0x38, 0x20, 0xfb});
// 2001:db8::7 to 2001:db8::1, the same ports.
const std::string ipv6Block =
    bytes({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,    7,    0x20, 0x01,
           0x0d, 0xb8, 0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xc7, 0x38, 0x20, 0xfb});
const std::string ffff = "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff";
// The longest line the protocol allows, 107 bytes.
const std::string longestUnknown = "PROXY UNKNOWN " + ffff + " " + ffff + " 65535 65535\r\n";
const std::string textIpv4 = "PROXY TCP4 203.0.113.7 10.0.0.1 51000 8443\r\n";

// The last two fields matter only for a complete header, so the other cases leave them at their
// defaults. `length` counts the bytes of the header alone, not those of a request or handshake
// received after it.
struct HeaderCase {
    const char* what;
    std::string received;
    State state;
    std::size_t length = 0;
    std::optional<std::string> clientAddress;
};

// The cases stand in three groups: complete, incomplete, malformed. A version 2 length is the
// 16-byte head plus the rest: 16 + 12 = 28 for IPv4, 16 + 36 = 52 for IPv6, 16 + 12 + 5 = 33 with
// an extension. At the upper bound, 1008 bytes after the head are accepted and 1009 refused. Input
// that can no longer become a good header must be malformed rather than incomplete, or a
// connection would go on waiting for more bytes.
std::vector<HeaderCase> headerCases() {
    // Also the source of the cut cases below: 7 bytes end within the signature, 16 right after the
    // head, and 27 one byte short of the whole header.
    const std::string v2Ipv4 = binaryHeader(proxy, tcp4, ipv4Block);
    return {
        {"v1 IPv4", textIpv4, State::complete, textIpv4.size(), "203.0.113.7"},
        {"v1 IPv4 and the request after it", textIpv4 + "GET / HTTP/1.1\r\n", State::complete,
         textIpv4.size(), "203.0.113.7"},
        {"v1 IPv6, written as the one text form",
         "PROXY TCP6 2001:DB8:0::7 2001:db8::1 51000 8443\r\n", State::complete, 49, "2001:db8::7"},
        {"v1 UNKNOWN", "PROXY UNKNOWN\r\n", State::complete, 15, std::nullopt},
        {"v1 UNKNOWN at the longest", longestUnknown, State::complete, 107, std::nullopt},
        {"v2 IPv4", v2Ipv4, State::complete, 28, "203.0.113.7"},
        {"v2 IPv4 and TLS after it", v2Ipv4 + bytes({0x16, 0x03, 0x01}), State::complete, 28,
         "203.0.113.7"},
        {"v2 IPv6", binaryHeader(proxy, tcp6, ipv6Block), State::complete, 52, "2001:db8::7"},
        {"v2 IPv4 with extensions",
         binaryHeader(proxy, tcp4, ipv4Block + bytes({0x04, 0, 2, 0, 0})), State::complete, 33,
         "203.0.113.7"},
        {"v2 LOCAL, a health check", binaryHeader(local, unspecified, ""), State::complete, 16,
         std::nullopt},
        {"v2 LOCAL ignores its addresses", binaryHeader(local, tcp4, ipv4Block), State::complete,
         28, std::nullopt},
        {"v2 LOCAL at the longest", binaryHeader(local, unspecified, std::string(1008, 'x')),
         State::complete, maximumProxyHeaderBytes, std::nullopt},
        {"v2 unspecified family", binaryHeader(proxy, unspecified, ""), State::complete, 16,
         std::nullopt},
        {"v2 Unix socket", binaryHeader(proxy, unixStream, std::string(216, '\0')), State::complete,
         232, std::nullopt},

        {"nothing yet", "", State::incomplete},
        {"v1 cut in the signature", "PROX", State::incomplete},
        {"v1 cut in an address", "PROXY TCP4 203.0", State::incomplete},
        {"v1 cut between CR and LF", textIpv4.substr(0, textIpv4.size() - 1), State::incomplete},
        {"v2 cut in the signature", v2Ipv4.substr(0, 7), State::incomplete},
        {"v2 cut after its head", v2Ipv4.substr(0, 16), State::incomplete},
        {"v2 cut in the addresses", v2Ipv4.substr(0, 27), State::incomplete},

        {"an HTTP request", "GET / HTTP/1.1\r\nHost: a\r\n\r\n", State::malformed},
        {"a TLS handshake", bytes({0x16, 0x03, 0x01, 0x02, 0x00}), State::malformed},
        {"v1 in lower case", "proxy TCP4 203.0.113.7 10.0.0.1 51000 8443\r\n", State::malformed},
        {"v1 ending in LF alone", "PROXY TCP4 203.0.113.7 10.0.0.1 51000 8443\n", State::malformed},
        {"v1 with CR inside", "PROXY TCP4 203.0.113.7\r10.0.0.1", State::malformed},
        {"v1 UDP", "PROXY UDP4 203.0.113.7 10.0.0.1 51000 8443\r\n", State::malformed},
        {"v1 IPv6 address named TCP4", "PROXY TCP4 2001:db8::7 10.0.0.1 51000 8443\r\n",
         State::malformed},
        {"v1 address out of range", "PROXY TCP4 203.0.113.700 10.0.0.1 51000 8443\r\n",
         State::malformed},
        {"v1 server address missing", "PROXY TCP4 203.0.113.7 51000 8443\r\n", State::malformed},
        {"v1 port out of range", "PROXY TCP4 203.0.113.7 10.0.0.1 65536 8443\r\n",
         State::malformed},
        {"v1 port not a number", "PROXY TCP4 203.0.113.7 10.0.0.1 51000 +443\r\n",
         State::malformed},
        {"v1 double space", "PROXY TCP4  203.0.113.7 10.0.0.1 51000 8443\r\n", State::malformed},
        {"v1 NUL after an address", "PROXY TCP4 203.0.113.7\0x 10.0.0.1 51000 8443\r\n"s,
         State::malformed},
        {"v1 longer than the protocol allows",
         "PROXY UNKNOWN " + ffff + " " + ffff + " 65535 655350\r\n", State::malformed},
        {"v1 without an end", "PROXY UNKNOWN " + std::string(200, 'x'), State::malformed},
        {"v2 signature wrong", "\r\n\r\n\0\r\nQUIZ"s, State::malformed},
        {"v2 version 1 in the binary form", binaryHeader(0x11, tcp4, ipv4Block), State::malformed},
        {"v2 unknown command", binaryHeader(0x22, tcp4, ipv4Block), State::malformed},
        {"v2 UDP", binaryHeader(proxy, udp4, ipv4Block), State::malformed},
        {"v2 unknown family", binaryHeader(proxy, 0x41, ipv4Block), State::malformed},
        {"v2 IPv4 block too short", binaryHeader(proxy, tcp4, ipv4Block.substr(0, 8)),
         State::malformed},
        {"v2 IPv6 block too short", binaryHeader(proxy, tcp6, ipv4Block), State::malformed},
        {"v2 Unix block too short", binaryHeader(proxy, unixStream, ipv6Block), State::malformed},
        {"v2 longer than taken", binaryHeader(local, unspecified, std::string(1009, 'x')),
         State::malformed},
        {"v2 announcing 64 KiB, refused at its head",
         binaryHeader(proxy, tcp4, std::string(65535, 'x')).substr(0, 16), State::malformed},
    };
}
} // namespace

TEST(ProxyHeaderTest, ReadsBothVersionsAndRefusesWhatCannotBeOne) {
    for (const auto& [what, received, state, length, clientAddress] : headerCases()) {
        const auto header = readProxyHeader(received);
        EXPECT_EQ(header.state, state) << what;
        // Length and address are compared only for complete headers, as the table states neither
        // for the other cases.
        if (state == State::complete) {
            EXPECT_EQ(header.length, length) << what;
            EXPECT_EQ(header.clientAddress, clientAddress) << what;
        }
    }
}

// The connection reads a header as its bytes trickle in: no beginning of a good header may be
// taken as complete or refused.
TEST(ProxyHeaderTest, EveryBeginningOfAHeaderIsIncomplete) {
    for (const auto& [what, received, state, length, clientAddress] : headerCases()) {
        if (state != State::complete) {
            continue;
        }
        // The cuts stop at the header's length, not at the end of `received`, because some cases
        // carry bytes of a request or handshake after the header, and with those the header is
        // already complete. For a 28-byte header the cuts run from 0 to 27.
        for (std::size_t cut = 0; cut < length; ++cut) {
            // ASSERT ends the test at the first wrong cut; a header of about a thousand bytes
            // could otherwise report a failure for each one.
            ASSERT_EQ(readProxyHeader(received.substr(0, cut)).state, State::incomplete)
                << what << " cut after " << cut << " bytes";
        }
    }
}

namespace {
// A login with a wrong password, which the throttle counts for the client's address.
std::string wrongLogin(const TestOwner& owner) {
    // The body is built first because its size goes into Content-Length; a wrong value there would
    // make the server wait for more bytes or cut the JSON short.
    const auto body = nlohmann::json{{"email", owner.email}, {"password", "guess"}}.dump();
    return "POST /user/login-test HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
           "Content-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The failed logins the throttle holds for the owner, per client address.
std::map<std::string, int> failuresByAddress(const TestOwner& owner) {
    // A connection of its own sees only what the server has committed, so the counts are those
    // that another server process would find as well.
    pqxx::connection connection(sharedDatabaseUrl());
    pqxx::work transaction(connection);
    std::map<std::string, int> failures;
    for (const auto& row : transaction.exec_params(
             "SELECT client_address, failures FROM login_failures WHERE owner_key = $1",
             "owner:" + owner.id)) {
        failures[row[0].as<std::string>()] = row[1].as<int>();
    }
    return failures;
}

// A plain-HTTP server on 127.0.0.1, as scripts/replicated-server runs them behind HAProxy.
class PlainServer {
public:
    // The members are initialised in the order of their declaration, whatever the order written
    // here: the log before the server that writes to it, the bound port next, the thread last.
    PlainServer(ServerConfig config, const std::filesystem::path& folder)
        : server(plain(std::move(config), folder), log)
        , listening(server.bind())
        , serving([this] { server.run(); }) {}
    // The thread uses `server` through `this`, so it must be stopped and joined before the members
    // are destroyed.
    ~PlainServer() {
        server.stop();
        serving.join();
    }
    // A copy would share neither the thread nor the bound port in any useful way, and the running
    // thread holds the address of this very object.
    PlainServer(const PlainServer&) = delete;
    PlainServer& operator=(const PlainServer&) = delete;

    int port() const { return listening; }

private:
    // Overwrites the database, host, port and outbox folder, and keeps everything else the caller
    // set, such as the trusted proxies and the header timeout. It is static because it runs before
    // any member of the object that needs it is ready.
    static ServerConfig plain(ServerConfig config, const std::filesystem::path& folder) {
        config.databaseUrl = sharedDatabaseUrl();
        config.host = "127.0.0.1";
        config.port = 0;
        config.outboxFolder = folder / "outbox";
        return config;
    }

    // Must stay declared before `server`, which is given it at construction and is destroyed
    // before it.
    std::ostringstream log;
    ApiServer server;
    int listening;
    // Must stay the last member: the thread calls server.run() as soon as it is created, when
    // `server` has to be complete and bound.
    std::thread serving;
};

ServerConfig trusting(std::vector<std::string> proxies) {
    ServerConfig config;
    config.trustedProxies = std::move(proxies);
    return config;
}
} // namespace

// Behind a proxy every client would otherwise share the proxy's address: one guesser would hold
// up every owner behind it, and the log would name nobody.
TEST_F(ServerTest, ATrustedProxysHeaderNamesTheClientThatThrottlesAndLogsSee) {
    startServer(trusting({"127.0.0.1"}));
    const auto owner = addOwner();
    struct Case {
        const char* what;
        std::string header;
        std::string client;
    };
    // Each case yields a different client address, so each count below is exactly 1. The LOCAL
    // header names no client, and the login then counts for the address of the connection itself.
    for (const auto& [what, header, client] : std::vector<Case>{
             {"version 1", "PROXY TCP4 203.0.113.7 127.0.0.1 51000 443\r\n", "203.0.113.7"},
             {"version 2", binaryHeader(proxy, tcp6, ipv6Block), "2001:db8::7"},
             {"the proxy's own connection", binaryHeader(local, unspecified, ""), "127.0.0.1"},
         }) {
        // The header goes out in clear before the TLS handshake, so the server has to take it off
        // the stream before TLS sees a byte.
        RawConnection connection(server->port(), RawConnection::Layer::tls, header);
        connection.send(wrongLogin(owner));
        const auto answer = parseAnswer(connection.readUntilClosed(10s).value_or(""));
        EXPECT_EQ(answer.status, 401) << what;
        // Indexing the returned map gives 0 for an address without a row, so a failure counted
        // elsewhere shows up as a mismatch here.
        EXPECT_EQ(failuresByAddress(owner)[client], 1) << what;
        EXPECT_NE(server->accessLog().find(" " + client + " POST /user/login-test 401"),
                  std::string::npos)
            << what << "\n"
            << server->accessLog();
    }
    // Three rows and no more: no login was counted under an address beyond the three expected.
    EXPECT_EQ(failuresByAddress(owner).size(), 3u);

    // Plain HTTP behind HAProxy, the header arriving in two pieces.
    PlainServer plain(trusting({"127.0.0.1"}), folder);
    const std::string header = binaryHeader(proxy, tcp4, ipv4Block);
    // The first 20 bytes hold the 16-byte head and the four bytes of the client address. The
    // remaining eight follow after a pause, so the server has to keep what it has read and wait
    // for the rest.
    RawConnection connection(plain.port(), RawConnection::Layer::tcpOnly, header.substr(0, 20));
    std::this_thread::sleep_for(100ms);
    // The end of the header and the whole request go out in one send, so bytes read past the
    // header must still reach the HTTP parser.
    connection.send(header.substr(20) + wrongLogin(owner));
    EXPECT_EQ(parseAnswer(connection.readUntilClosed(10s).value_or("")).status, 401);
    // The count is 2 because the version 1 case above already failed once from this address, and
    // both servers count in the same database.
    EXPECT_EQ(failuresByAddress(owner)["203.0.113.7"], 2);
}

// From a trusted proxy the header is required, and bounded like a request's headers.
TEST_F(ServerTest, ATrustedProxysConnectionWithoutAGoodHeaderIsClosedUnanswered) {
    auto config = trusting({"127.0.0.1"});
    // Keeps the case with the unfinished header short: the server gives up after one second, well
    // within the ten seconds the read below allows.
    config.headerTimeout = 1s;
    PlainServer plain(config, folder);
    const std::string request = "GET /user/current HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    struct Case {
        const char* what;
        std::string sent;
    };
    for (const auto& [what, sent] : std::vector<Case>{
             {"a request without a header", request},
             {"a malformed header", "PROXY TCP4 203.0.113.7 127.0.0.1 51000\r\n" + request},
             {"a header longer than the protocol allows",
              "PROXY UNKNOWN " + std::string(120, 'x') + "\r\n" + request},
             {"a header cut short, until the header time runs out", "PROXY TCP4 203.0.113.7"},
         }) {
        RawConnection connection(plain.port(), RawConnection::Layer::tcpOnly);
        connection.send(sent);
        // The optional must hold an empty string: the server has closed the connection without
        // sending a byte, not even an HTTP error. An empty optional would fail the comparison.
        EXPECT_EQ(connection.readUntilClosed(10s), std::string()) << what;
    }

    startServer(config);
    // The constructor performs the TLS handshake by default, so a server that closes the
    // connection first makes it throw.
    EXPECT_THROW(RawConnection(server->port()), std::runtime_error)
        << "a TLS handshake without a header";
    EXPECT_NE(server->accessLog().find("127.0.0.1 sent no valid PROXY header"), std::string::npos)
        << server->accessLog();
}

TEST_F(ServerTest, OnlyTheListedProxiesHeadersAreRead) {
    // A host name is refused when the server starts; the list takes addresses.
    EXPECT_THROW(startServer(trusting({"proxy.example.org"})), std::invalid_argument);

    startServer(trusting({"192.0.2.1"}));
    const auto owner = addOwner();
    const std::string header = "PROXY TCP4 203.0.113.7 127.0.0.1 51000 443\r\n";
    // The server expects a TLS handshake as the first bytes here, and the header text is none, so
    // the connection fails.
    EXPECT_THROW(RawConnection(server->port(), RawConnection::Layer::tls, header),
                 std::runtime_error)
        << "a header before the handshake";
    RawConnection inside(server->port());
    // Inside TLS the header reaches the HTTP parser as if it were the request line, hence the 400.
    inside.send(header + wrongLogin(owner));
    EXPECT_EQ(parseAnswer(inside.readUntilClosed(10s).value_or("")).status, 400)
        << "a header as the first bytes of HTTP";

    RawConnection direct(server->port());
    direct.send(wrongLogin(owner));
    EXPECT_EQ(parseAnswer(direct.readUntilClosed(10s).value_or("")).status, 401);
    // Comparing the whole map shows two things at once: the refused request with the header
    // counted nowhere, and the direct login counted once, under the address it really came from.
    EXPECT_EQ(failuresByAddress(owner), (std::map<std::string, int>{{"127.0.0.1", 1}}));
}
