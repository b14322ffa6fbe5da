// SPDX-License-Identifier: GPL-3.0-or-later

#include "raw_connection.h"
#include "server_fixture.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <limits>
#include <thread>
#include <zlib.h>

using korrowin::server::http::ServerConfig;

// Owner B knows owner A's ids (they are not secret) and tries to use them.
class HostileClientTest : public ServerTest {
protected:
    // The base set-up runs first because the lines below already talk to the server. The access
    // log test counts the requests made here, so one more request in this method changes the
    // number of lines it expects.
    void SetUp() override {
        ServerTest::SetUp();
        alice = addOwner("alice");
        mallory = addOwner("mallory");
        aliceAccount = newId();
        aliceRow = newId();
        createAccount(clientFor(alice), aliceAccount, "Alice's");
        sendBatch(clientFor(alice),
                  {createOperation(1, aliceRow, aliceAccount, "2024-01-01", 100)});
        malloryAccount = newId();
        createAccount(clientFor(mallory), malloryAccount, "Mallory's");
        // Taken last, when all of Alice's data is in place, as the state that expectAliceUnchanged
        // compares with.
        aliceBefore = clientFor(alice).download();
    }

    void expectAliceUnchanged() {
        // Downloads again as Alice, so the comparison sees what she would see. Only the two lists
        // are compared; other members of the answer may differ between calls.
        const auto after = clientFor(alice).download();
        EXPECT_EQ(after["accounts"], aliceBefore["accounts"]);
        EXPECT_EQ(after["transactions"], aliceBefore["transactions"]);
    }

    TestOwner alice, mallory;
    std::string aliceAccount, aliceRow, malloryAccount;
    nlohmann::json aliceBefore;
};

TEST_F(HostileClientTest, AnotherOwnersIdsAreRefusedNeverOverwritten) {
    // The lambdas in the table hold this client by reference, so it has to outlive the loop that
    // calls them.
    const auto client = clientFor(mallory);
    struct Case {
        const char* what;
        // A function rather than an answer, so that building the table sends nothing and the
        // requests go out one by one in the loop.
        std::function<ApiClient::Answer()> send;
        int status;
    };
    // The status tells the two kinds of refusal apart: 409 when an id sent as the sender's own
    // already belongs to another owner, 400 when a new row points into an account that is not the
    // sender's.
    const std::vector<Case> cases{
        {"account upsert",
         [&] { return client.post("/account", accountPayload(aliceAccount, "Mine")); }, 409},
        {"account delete", [&] { return client.del("/account/" + aliceAccount); }, 409},
        {"create with her row id",
         [&] {
             // The account is Mallory's own, so the row id is the only thing that can cause the
             // refusal.
             return client.post(
                 "/sync/transactions/batch",
                 batchBody({createOperation(1, aliceRow, malloryAccount, "2024-01-01", 5)}));
         },
         409},
        {"update of her row",
         [&] {
             return client.post("/sync/transactions/batch",
                                batchBody({updateOperation(
                                    1, fullPayload(aliceRow, malloryAccount, "2024-01-01", 5))}));
         },
         409},
        {"delete of her row",
         [&] {
             return client.post("/sync/transactions/batch",
                                batchBody({deleteOperation(1, aliceRow)}));
         },
         409},
        {"row in her account",
         [&] {
             // The reverse of the case above: the row id is new and only the account is Alice's.
             return client.post(
                 "/sync/transactions/batch",
                 batchBody({createOperation(1, newId(), aliceAccount, "2024-01-01", 5)}));
         },
         400},
        {"transfer partner with her row id",
         [&] {
             // The first row and both accounts are in order; only the partner's id is Alice's.
             // This shows that the second row of a transfer is checked as well as the first.
             return client.post(
                 "/sync/transactions/batch",
                 batchBody({createTransferOperation(1, newId(), malloryAccount, aliceRow,
                                                    malloryAccount, newId(), "2024-01-01", 5)}));
         },
         409},
        {"transfer into her account",
         [&] {
             // Here the partner's id is new but its account is Alice's, so the answer is 400 as
             // for a single row.
             return client.post(
                 "/sync/transactions/batch",
                 batchBody({createTransferOperation(1, newId(), malloryAccount, newId(),
                                                    aliceAccount, newId(), "2024-01-01", 5)}));
         },
         400},
    };
    for (const auto& [what, send, status] : cases) {
        EXPECT_EQ(send().status, status) << what;
    }
    // The statuses alone would not show a write made before the refusal, so the stored data is
    // compared too.
    expectAliceUnchanged();
    // Nothing of Alice's is in Mallory's download, and Mallory's refused rows were not kept.
    const auto download = clientFor(mallory).download();
    // The one account is the one made in SetUp; the refused upsert must not have added a copy of
    // Alice's.
    EXPECT_EQ(download["accounts"].size(), 1u);
    EXPECT_TRUE(download["transactions"].empty());
}

TEST_F(HostileClientTest, OversizedBodiesAre413AndMalformedOnes400) {
    // The running server is destroyed before its successor starts with the small limit. The owners
    // and accounts made in SetUp are still there afterwards, so the clients below can log in to
    // the new one.
    server.reset();
    ServerConfig small;
    small.maxBodyBytes = 64 * 1024;
    startServer(small);
    std::vector<nlohmann::json> operations;
    // The limit is 65,536 bytes, so 400 operations pass it when each takes 164 bytes or more (400
    // * 164 = 65,600). Shorter operations would need a higher count.
    for (int i = 0; i < 400; ++i) {
        operations.push_back(createOperation(i, newId(), malloryAccount, "2024-01-01", 1));
    }
    const auto big = clientFor(mallory).post("/sync/transactions/batch", batchBody(operations));
    EXPECT_EQ(big.status, 413);
    EXPECT_EQ(big.body, "The request body is too large");
    // In order: no text, a text cut off, two valid JSON values that are not objects, an object
    // where the list belongs, and a byte that cannot occur in UTF-8. They are sent as text because
    // a JSON value could not express all of them.
    const std::vector<std::string> malformed{
        "", "{", "null", "\"text\"", "{\"operations\": {}}", "{\"operations\": [\"\xff\"]}"};
    for (const auto& body : malformed) {
        EXPECT_EQ(clientFor(mallory).postText("/sync/transactions/batch", body).status, 400)
            << body;
    }
    // The oversized batch held 400 valid rows for Mallory's own account, so an empty list shows
    // that no part of it was stored.
    EXPECT_TRUE(clientFor(mallory).download()["transactions"].empty());
    expectAliceUnchanged();
}

TEST_F(HostileClientTest, TheAccessLogHasOneLinePerRequestAndNoSecrets) {
    const auto secretPassword = alice.password;
    // The query string must stay out of the log: below, the path is expected and the word "since"
    // is not.
    clientFor(alice).get("/sync?since=2024-01-01T00:00:00Z");
    // A wrong password is often nearly the right one, so a refused login must not leave it in the
    // log either.
    ApiClient(server->port(), server->tls().caCertificate,
              ApiClient::Credentials{alice.id, "typo password"})
        .get("/user/current");
    anonymousClient().post("/user/forgot-password", {{"email", alice.email}});
    // The mail goes out after the answer.
    ASSERT_TRUE(
        eventually([&] { return server->accessLog().find("mail to=") != std::string::npos; }));
    // One copy is taken after the mail's line has appeared, so that all checks below read the same
    // text.
    const auto log = server->accessLog();
    EXPECT_EQ(log.find(secretPassword), std::string::npos);
    EXPECT_EQ(log.find("typo password"), std::string::npos);
    EXPECT_EQ(log.find("since"), std::string::npos);
    EXPECT_NE(log.find("GET /sync 200"), std::string::npos) << log;
    EXPECT_NE(log.find("GET /user/current 401"), std::string::npos) << log;
    EXPECT_NE(log.find("owner=" + alice.id), std::string::npos);
    // The log keeps the domain of a mail address and puts a star in place of the part before the
    // @.
    EXPECT_NE(log.find("mail to=*@example.org sent"), std::string::npos) << log;
    EXPECT_EQ(resetTokenIn(log), "");
    // The set-up made 4 requests (two accounts, a batch, a download), the test 3 more, and the
    // reset mail has a line of its own.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 8);
}

// Clients that break HTTP rather than the API: the server must bound what each one costs and
// keep answering everybody else.
namespace {
using namespace std::chrono_literals;

std::string credentialHeaders(const TestOwner& owner) {
    // Each field ends with its own line break, so the result can be joined with further fields and
    // passed to rawRequest. The values go in as they are and must not contain line breaks.
    return "X-Account-Owner-Id: " + owner.id + "\r\nX-Password: " + owner.password + "\r\n";
}

// One request that asks the server to close the connection after answering it.
std::string rawRequest(const std::string& method, const std::string& path,
                       const std::string& moreHeaders, const std::string& body = "") {
    // The close request matters to exchange, which reads until the server ends the connection.
    // moreHeaders must be empty or end with a line break, since the next field follows directly.
    // Content-Length is sent for an empty body too, as 0.
    return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           moreHeaders + (body.empty() ? "" : "Content-Type: application/json\r\n") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

RawAnswer exchange(int port, const std::string& request) {
    RawConnection connection(port);
    connection.send(request);
    // A server that has not closed within 10 seconds gives an empty text here, so the caller's
    // status check fails instead of the read throwing or hanging.
    return parseAnswer(connection.readUntilClosed(10s).value_or(""));
}

std::string compressed(const std::string& text, int windowBits) {
    z_stream stream{};
    // windowBits also picks the wrapper: 15 gives the zlib format, which HTTP calls "deflate", and
    // 16 added to it gives gzip.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives the most that the text can take, so a single deflate call with Z_FINISH
    // can write the whole stream. The unused end is cut off below by total_out.
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    // zlib's input pointer is not const by default, but deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}
} // namespace

TEST_F(HostileClientTest, AChunkedBodyPastTheLimitIs413BeforeItIsAllSent) {
    server.reset();
    ServerConfig small;
    small.maxBodyBytes = 64 * 1024;
    startServer(small);
    // exchange would not do here: it sends the whole request before it reads, while this test has
    // to notice an answer in the middle of sending.
    RawConnection connection(server->port());
    connection.send("POST /user/login-test HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                    "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n");
    // A chunk's size is written in hexadecimal: 4000 is 16,384 bytes. Four chunks fill the limit
    // of 65,536 exactly and the fifth passes it. The closing chunk of size 0 is never sent, so the
    // server cannot wait for the end of the body.
    const std::string chunk = "4000\r\n" + std::string(0x4000, ' ') + "\r\n";
    constexpr std::size_t endless = 32 * 1024 * 1024;
    std::size_t sent = 0;
    // Stops at the first sign of an answer, when sending fails, or at 32 MiB, which keeps the test
    // finite if the server goes on reading.
    while (sent < endless && connection.isQuiet() && connection.send(chunk)) {
        sent += 0x4000;
    }
    const auto answer = parseAnswer(connection.readUntilClosed(10s).value_or(""));
    EXPECT_EQ(answer.status, 413) << answer.head << "\nafter " << sent << " bytes";
    EXPECT_EQ(answer.body, "The request body is too large");
    // Socket buffers take some megabytes before the client notices the answer; the rest of the
    // body is never read.
    EXPECT_LT(sent, endless / 4);
}

// A small compressed body can inflate to any size, so the server takes none: 415, the status
// for a content coding it does not accept, without looking at the body.
TEST_F(HostileClientTest, CompressedRequestBodiesAre415) {
    const std::string login =
        nlohmann::json{{"email", alice.email}, {"password", alice.password}}.dump();
    struct Case {
        const char* coding;
        std::string body;
        int status;
    };
    // The identity case sends the same login uncompressed and must succeed. Without it, a 415
    // could come from something else in the request.
    for (const auto& [coding, body, status] : std::vector<Case>{
             {"gzip", compressed(login, 15 + 16), 415},
             {"deflate", compressed(login, 15), 415},
             {"identity", login, 200},
         }) {
        const auto answer = exchange(
            server->port(), rawRequest("POST", "/user/login-test",
                                       std::string("Content-Encoding: ") + coding + "\r\n", body));
        EXPECT_EQ(answer.status, status) << coding << "\n" << answer.head;
    }
}

TEST_F(HostileClientTest, TooManyOrTooLargeHeadersAre431) {
    const auto fields = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i) {
            // The names are numbered so that no field repeats another; the count alone decides.
            text += "X-Filler-" + std::to_string(i) + ": 1\r\n";
        }
        return text;
    };
    struct Case {
        const char* what;
        std::string headers;
        int status;
    };
    // Five fields come on top of the filler: host, connection, content length and the two
    // credentials. The first case therefore sends 45 fields and the second 205. The last case has
    // a single filler field, so it tests size and not number.
    for (const auto& [what, headers, status] : std::vector<Case>{
             {"40 fields", fields(40), 200},
             {"200 fields", fields(200), 431},
             {"30,000 fields", fields(30000), 431},
             {"one field of 20 KiB", "X-Filler: " + std::string(20 * 1024, 'a') + "\r\n", 431},
         }) {
        const auto answer = exchange(
            server->port(), rawRequest("GET", "/user/current", credentialHeaders(alice) + headers));
        EXPECT_EQ(answer.status, status) << what << "\n" << answer.head;
    }
}

// The API's answers are small and whole: a Range header, with one range or thousands, changes
// nothing, before the login or after it.
TEST_F(HostileClientTest, RangeHeadersAreIgnored) {
    // The reference is fetched without a Range header, so the cases below compare with the whole
    // answer.
    const std::string current = clientFor(alice).get("/user/current").body;
    // With the loop this makes 401 ranges that each ask for the whole body, in only 1,208
    // characters. A server that honoured them could be made to send the body 401 times over.
    std::string manyRanges = "bytes=0-";
    for (int i = 0; i < 400; ++i) {
        manyRanges += ",0-";
    }
    struct Case {
        const char* what;
        std::string credentials;
        std::string range;
        int status;
        std::string body;
    };
    for (const auto& [what, credentials, range, status, body] : std::vector<Case>{
             {"owner, one range", credentialHeaders(alice), "bytes=0-3", 200, current},
             {"owner, many ranges", credentialHeaders(alice), manyRanges, 200, current},
             {"no login, one range", "", "bytes=0-3", 401, "Wrong account owner id or password"},
         }) {
        const auto answer =
            exchange(server->port(),
                     rawRequest("GET", "/user/current", credentials + "Range: " + range + "\r\n"));
        // An honoured range would show as status 206 and a shortened or multipart body.
        EXPECT_EQ(answer.status, status) << what << "\n" << answer.head;
        // Compared inside EXPECT_TRUE so that a failure prints the size and the first 200
        // characters, not a body that may have been repeated hundreds of times.
        EXPECT_TRUE(answer.body == body)
            << what << ": " << answer.body.size() << " bytes: " << answer.body.substr(0, 200);
    }
}

// More clients trickling headers than the server has request threads, and they stay connected:
// a real request is still answered.
TEST_F(HostileClientTest, SlowClientsDoNotHoldUpOthers) {
    constexpr int slowClients = 24;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < slowClients; ++i) {
        slow.push_back(std::make_unique<RawConnection>(server->port()));
        // The text stops inside a header value, so the server never gets a complete request from
        // these clients.
        slow.back()->send("POST /user/login-test HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    }
    std::atomic<bool> answered = false;
    std::thread trickle([&] {
        while (!answered) {
            for (auto& connection : slow) {
                // One byte to every client per round keeps them all active, so they do not count
                // as idle connections.
                connection->send("a");
            }
            std::this_thread::sleep_for(250ms);
        }
    });
    // Runs on a thread of its own so that the wait below can end after 20 seconds; a direct call
    // would block for as long as the server does.
    auto real =
        std::async(std::launch::async, [&] { return clientFor(alice).get("/user/current"); });
    const bool inTime = real.wait_for(20s) == std::future_status::ready;
    // Counted while the trickle is still running. If the server had simply dropped the slow
    // clients, the real request would prove nothing.
    const auto openSlowClients =
        std::count_if(slow.begin(), slow.end(), [](const auto& c) { return c->isQuiet(); });
    // The flag ends the trickle loop and has to be set before the join, which would otherwise
    // never return.
    answered = true;
    trickle.join();
    // Checked only after the join: a failed ASSERT leaves the function, and destroying a thread
    // that is still joinable ends the program.
    ASSERT_TRUE(inTime);
    EXPECT_EQ(real.get().status, 200);
    // Up to four of the 24 may have been closed without failing the test.
    EXPECT_GE(openSlowClients, 20);
}

TEST_F(HostileClientTest, LateHeadersOrBodiesGet408AndTheConnectionCloses) {
    server.reset();
    ServerConfig impatient;
    // Both limits are far below the time the cases take to trickle, so the server has to act
    // before the client finishes.
    impatient.headerTimeout = 1s;
    impatient.bodyTimeout = 1s;
    startServer(impatient);
    struct Case {
        const char* what;
        // tcpOnly leaves out the TLS handshake, so the server is kept waiting before any HTTP
        // begins.
        RawConnection::Layer layer;
        std::string start;
        std::string trickle; // one more byte of it every 200 ms
        int status;          // 0: closed without an answer
    };
    // The trickles last about 20 seconds at 200 ms a byte. The pauses are shorter than the limit
    // of one second, so a limit that started again with each byte would never be reached. The body
    // announces 100 bytes and only 99 exist, so it stays incomplete even if all are sent.
    const std::vector<Case> cases{
        {"no TLS handshake", RawConnection::Layer::tcpOnly, "", "", 0},
        {"nothing after the handshake", RawConnection::Layer::tls, "", "", 0},
        {"trickled headers", RawConnection::Layer::tls,
         "GET /user/current HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", std::string(100, 'a'), 408},
        {"trickled body", RawConnection::Layer::tls,
         "POST /user/login-test HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n",
         std::string(99, ' '), 408},
    };
    std::vector<std::unique_ptr<RawConnection>> connections;
    for (const auto& c : cases) {
        connections.push_back(std::make_unique<RawConnection>(server->port(), c.layer));
        connections.back()->send(c.start);
    }
    // Sized before the threads start, so each reader writes to an element of its own and needs no
    // lock.
    std::vector<std::optional<std::string>> received(cases.size());
    std::vector<std::thread> readers;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The index is copied because the loop changes it while the threads run; everything else
        // outlives them and is shared by reference.
        readers.emplace_back([&, i] {
            for (const char byte : cases[i].trickle) {
                // Stops once the server has answered or closed, so that the answer is read soon
                // after it comes.
                if (!connections[i]->isQuiet() || !connections[i]->send(std::string(1, byte))) {
                    break;
                }
                std::this_thread::sleep_for(200ms);
            }
            // No value means that the connection was still open after 15 seconds. A connection
            // closed without a word gives an empty text instead, which the first two cases expect.
            received[i] = connections[i]->readUntilClosed(15s);
        });
    }
    for (auto& reader : readers) {
        reader.join();
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_TRUE(received[i].has_value()) << cases[i].what << ": still open";
        EXPECT_EQ(parseAnswer(*received[i]).status, cases[i].status) << cases[i].what << "\n"
                                                                     << *received[i];
    }
}

// TLS 1.2 only with an ephemeral elliptic-curve key exchange (forward secrecy) and an AEAD
// cipher; TLS 1.3, whose suites are all both.
TEST_F(HostileClientTest, TlsNeedsForwardSecrecyAndAeadCiphers) {
    // The fixture's server has an ECDSA key; RSA key exchange needs a server with an RSA key.
    const TlsFiles rsaFiles(folder / "rsa", ServerKeyKind::rsa2048);
    // This second server runs beside the fixture's, on the same database but with its own folder,
    // certificate and port.
    ServerConfig withRsaKey;
    withRsaKey.certificateFile = rsaFiles.certificate;
    withRsaKey.keyFile = rsaFiles.key;
    const RunningServer rsaServer(sharedDatabaseUrl(), folder / "rsa-server", withRsaKey);
    struct Case {
        ServerKeyKind key;
        int version;
        const char* ciphers;
        bool accepted;
    };
    using enum ServerKeyKind;
    // Each refused suite lacks something: AES256-GCM-SHA384 has an AEAD cipher but no ephemeral
    // key, AES128-SHA has neither, and the ECDHE suites ending in plain SHA or SHA384 without GCM
    // use CBC. The DHE suite has both properties, but its key exchange is not on an elliptic
    // curve. Every handshake offers just the suite named.
    for (const auto& [key, version, ciphers, accepted] : std::vector<Case>{
             {rsa2048, TLS1_2_VERSION, "AES256-GCM-SHA384", false},
             {rsa2048, TLS1_2_VERSION, "AES128-SHA", false},
             {rsa2048, TLS1_2_VERSION, "ECDHE-RSA-AES128-SHA", false},
             {rsa2048, TLS1_2_VERSION, "ECDHE-RSA-AES256-SHA384", false},
             {rsa2048, TLS1_2_VERSION, "DHE-RSA-AES128-GCM-SHA256", false},
             {rsa2048, TLS1_2_VERSION, "ECDHE-RSA-AES128-GCM-SHA256", true},
             {rsa2048, TLS1_2_VERSION, "ECDHE-RSA-AES256-GCM-SHA384", true},
             {rsa2048, TLS1_2_VERSION, "ECDHE-RSA-CHACHA20-POLY1305", true},
             {rsa2048, TLS1_3_VERSION, "TLS_AES_128_GCM_SHA256", true},
             {rsa2048, TLS1_3_VERSION, "TLS_CHACHA20_POLY1305_SHA256", true},
             {ecP256, TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA", false},
             {ecP256, TLS1_2_VERSION, "ECDHE-ECDSA-AES256-SHA384", false},
             {ecP256, TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256", true},
             {ecP256, TLS1_2_VERSION, "ECDHE-ECDSA-CHACHA20-POLY1305", true},
             {ecP256, TLS1_3_VERSION, "TLS_AES_256_GCM_SHA384", true},
         }) {
        // The server must hold the kind of key the suite needs. Against the other one the
        // handshake would fail for lack of a fitting certificate, and a refusal would say nothing
        // about the cipher rules.
        const int port = key == rsa2048 ? rsaServer.port() : server->port();
        EXPECT_EQ(tlsHandshakeSucceeds(port, version, ciphers), accepted) << ciphers;
    }
}

namespace {
// A batch whose one row has a comment nested `depth` lists deep. Written as text: the JSON
// library's own writer recurses per level too.
std::string batchWithDeepComment(const std::string& accountId, std::size_t depth) {
    auto operation = createOperation(1, newId(), accountId, "2024-01-01", 5);
    operation["payload"]["comment"] = "NESTED";
    std::string body = batchBody({operation}).dump();
    // The 8 characters replaced are the word and its two quotes, so the lists stand as a JSON
    // value and not inside a string. A depth of 2 gives [[]].
    body.replace(body.find("\"NESTED\""), 8, std::string(depth, '[') + std::string(depth, ']'));
    return body;
}
} // namespace

// Input that some step handled by recursing once per level or per character, deep enough to
// overflow a thread's stack and end the process.
TEST_F(HostileClientTest, DeepOrLongInputIsRefusedAndTheServerKeepsServing) {
    const auto client = clientFor(mallory);
    EXPECT_EQ(
        client.postText("/sync/transactions/batch", batchWithDeepComment(malloryAccount, 100000))
            .status,
        400);
    // The current password is right, so the address of 200,012 characters is the only reason left
    // to refuse.
    const auto email =
        client.put("/user/current", {{"current_password", mallory.password},
                                     {"email", std::string(200000, 'a') + "@example.org"}});
    EXPECT_EQ(email.status, 400);
    // Also shows that the process is still running, since a stack overflow would have ended it.
    EXPECT_EQ(client.get("/user/current").json()["email"], mallory.email);
    EXPECT_TRUE(client.download()["transactions"].empty());
    expectAliceUnchanged();
}

TEST_F(HostileClientTest, ValuesOutOfRangeAreRefusedWith400AndNothingIsStored) {
    const auto client = clientFor(mallory);
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    // -2^63 has no positive counterpart: the largest value is 2^63 - 1. The other row of a
    // transfer holds the negated amount and so could not be stored.
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    // Random, so that PostgreSQL cannot compress it below the size an index entry may have.
    std::string longText;
    while (longText.size() < 6000) {
        longText += newId();
    }
    // Starts from an operation that would be accepted and lets the caller spoil one thing, so that
    // a 400 can be put down to that change.
    const auto batchWith = [&](const std::function<void(nlohmann::json&)>& change) {
        auto operation = createOperation(1, newId(), malloryAccount, "2024-01-01", 5);
        change(operation);
        return batchBody({operation}).dump();
    };
    const auto payloadWith = [&](const char* key, const nlohmann::json& value) {
        return batchWith([&](nlohmann::json& operation) { operation["payload"][key] = value; });
    };
    struct Case {
        const char* what;
        std::function<ApiClient::Answer()> send;
    };
    const auto postBatch = [&](const std::string& body) {
        // The body is captured by value because the lambda runs in the loop below, long after the
        // argument is gone. The client is captured by reference and lives until the end of the
        // test.
        return [&client, body] { return client.postText("/sync/transactions/batch", body); };
    };
    const std::vector<Case> cases{
        {"month 13", postBatch(payloadWith("transaction_date", "2024-13-45"))},
        {"29 February of a common year", postBatch(payloadWith("transaction_date", "2023-02-29"))},
        {"day 31 of April", postBatch(payloadWith("transaction_date", "2024-04-31"))},
        {"amount 2^63", postBatch(payloadWith("amount", std::uint64_t{1} << 63))},
        {"amount 2^64 - 1",
         postBatch(payloadWith("amount", std::numeric_limits<std::uint64_t>::max()))},
        {"transfer of -2^63, whose partner has no amount",
         postBatch(
             batchBody({createTransferOperation(1, newId(), malloryAccount, newId(), malloryAccount,
                                                newId(), "2024-01-01", lowest)})
                 .dump())},
        {"two rows of the largest amount, whose sum no balance can hold",
         postBatch(batchBody({createOperation(1, newId(), malloryAccount, "2024-01-01", largest),
                              createOperation(2, newId(), malloryAccount, "2024-01-02", largest)})
                       .dump())},
        {"queue id 2^63", postBatch(batchWith([](nlohmann::json& operation) {
             // One above the largest signed 64-bit number, sent as an unsigned value so that the
             // JSON has the digits 9223372036854775808 and no minus sign.
             operation["queue_id"] = std::uint64_t{1} << 63;
         }))},
        {"6,000-character transaction id", postBatch(batchWith([&](nlohmann::json& operation) {
             // The id stands in two places of an operation. Both are changed, so that a mismatch
             // between them cannot be the reason for the refusal.
             operation["transaction_id"] = longText;
             operation["payload"]["id"] = longText;
         }))},
        {"6,000-character created_at", postBatch(payloadWith("created_at", longText))},
        {"6,000-character transfer group", postBatch(payloadWith("transfer_group_id", longText))},
        {"account with a 6,000-character id",
         [&] { return client.post("/account", accountPayload(longText, "Long")); }},
        {"account id path with NUL", [&] { return client.del("/account/a%00b"); }},
        {"account id path of 6,000 characters", [&] { return client.del("/account/" + longText); }},
        {"account id path that is not UTF-8", [&] { return client.del("/account/%ff%fe"); }},
    };
    for (const auto& [what, send] : cases) {
        const auto answer = send();
        EXPECT_EQ(answer.status, 400) << what << ": " << answer.body;
    }
    const auto download = client.download();
    // The first of the two largest amounts would fit on its own, so an empty list also shows that
    // a refused batch keeps none of its rows.
    EXPECT_TRUE(download["transactions"].empty()) << download["transactions"].dump();
    EXPECT_EQ(download["accounts"].size(), 1u);
    expectAliceUnchanged();
}

// Guesses sent all at once must not slip between the throttle's check and its count.
TEST_F(HostileClientTest, ParallelGuessesGetNoMoreTriesThanTheLimit) {
    // Read from the default configuration, so the test follows a change of the default. The 40
    // guesses below must stay above it, or nothing would be throttled.
    const int allowed = ServerConfig{}.throttle.freeFailures;
    std::atomic<int> refused = 0;
    std::atomic<int> throttled = 0;
    std::vector<std::thread> guessers;
    for (int i = 0; i < 40; ++i) {
        // The number is copied so that each thread sends a password of its own; the counters are
        // shared and therefore atomic.
        guessers.emplace_back([&, i] {
            const auto answer = anonymousClient().post(
                "/user/login-test",
                {{"email", alice.email}, {"password", "guess " + std::to_string(i)}});
            refused += answer.status == 401 ? 1 : 0;
            throttled += answer.status == 429 ? 1 : 0;
        });
    }
    for (auto& guesser : guessers) {
        guesser.join();
    }
    // The two counts have to add up to 40, so an answer with another status fails the test too.
    // With a limit of 5, for example, exactly 5 guesses would get 401 and 35 would get 429.
    EXPECT_EQ(refused, allowed);
    EXPECT_EQ(throttled, 40 - allowed);
}

// Anyone can ask for reset mails for any address and try tokens: both are cut off per address
// named (an owner's) and per client address, and the tokens already mailed stay usable.
TEST_F(HostileClientTest, ResetFloodsAreCutOffAndMailedTokensStayUsable) {
    using namespace std::chrono_literals;
    server.reset();
    ServerConfig limited;
    // The limit per client address is twice the one per email, so one owner's limit is reached
    // first and the address limit shows only with a second owner.
    limited.passwordReset = {.perEmail = {.requests = 3, .window = 1h},
                             .perAddress = {.requests = 6, .window = 1h}};
    startServer(limited);
    const auto ask = [&](const std::string& email) {
        return anonymousClient().post("/user/forgot-password", {{"email", email}}).status;
    };
    std::string shouted = alice.email;
    // Upper case and, in the table, a leading space: another spelling of the same address must not
    // open a fresh allowance.
    std::transform(shouted.begin(), shouted.end(), shouted.begin(), ::toupper);
    // The order matters. Alice's fourth request and the respelled one are refused by her own limit
    // of three but still count for the client address. Mallory's first is therefore the sixth from
    // there and passes, and the next is refused although only one mail was asked for in Mallory's
    // name.
    const std::vector<std::pair<std::string, int>> requests{
        {alice.email, 200},   {alice.email, 200},   {alice.email, 200},   {alice.email, 429},
        {" " + shouted, 429}, {mallory.email, 200}, {mallory.email, 429}, // the client address has
                                                                          // asked six times
    };
    for (const auto& [email, status] : requests) {
        EXPECT_EQ(ask(email), status) << email;
    }
    // Four requests were answered with 200, three for Alice and one for Mallory. The mails go out
    // after the answers, so the test has to wait for them.
    ASSERT_TRUE(eventually([&] { return mailsIn(server->outboxFolder()).size() == 4; }));

    std::string aliceToken;
    for (const auto& mail : mailsIn(server->outboxFolder())) {
        // Takes the token from the first of Alice's mails in the list; the later ones are passed
        // over.
        if (mail.find("To: " + alice.email) != std::string::npos && aliceToken.empty()) {
            aliceToken = resetTokenIn(mail);
        }
    }
    const auto tryToken = [&](const std::string& token) {
        return anonymousClient()
            .post("/user/reset-password", {{"token", token}, {"password", "new password"}})
            .status;
    };
    const auto badTokenOf = [](const TestOwner& owner) {
        // Carries a real owner's id, so the try counts against that owner, with a secret that was
        // never mailed.
        return owner.id + "." + std::string(64, 'b');
    };
    // These tries have a count apart from the mail requests: this client address has used up its
    // six requests, yet the first try is still judged. Alice's fourth wrong token is throttled,
    // but the mailed one works right after it, so wrong guesses cannot lock an owner out of a
    // reset.
    const std::vector<std::pair<std::string, int>> tries{
        {badTokenOf(alice), 400},   {badTokenOf(alice), 400},
        {badTokenOf(alice), 400},   {badTokenOf(alice), 429}, // three wrong tokens for Alice
        {aliceToken, 200},                                    // a right one still works
        {badTokenOf(mallory), 400}, // and the sixth try from this client address is the last
        {badTokenOf(mallory), 429},
    };
    for (const auto& [token, status] : tries) {
        EXPECT_EQ(tryToken(token), status) << token;
    }
}
