// SPDX-License-Identifier: GPL-3.0-or-later

#include "raw_connection.h"
#include "server_fixture.h"

#include <zlib.h>

namespace {
// Checks that a download is gzipped only when the Accept-Encoding header allows it, and that its
// rows stay the same either way. An ordinary download provides the reference; the same request
// then goes over a raw connection, where the test sets the header itself and sees the body as
// sent. inflated() unpacks such a body and returns an empty text if the stream is damaged or
// exceeds its 64 KiB buffer, which then fails the JSON check.
std::string inflated(const std::string& gzip) {
    z_stream stream{};
    // Adding 16 to the window size of 15 makes zlib expect a gzip header instead of its own.
    inflateInit2(&stream, 15 + 16);
    std::string out(64 * 1024, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzip.data()));
    stream.avail_in = static_cast<uInt>(gzip.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH everything must be unpacked in this one call; any result other than
    // Z_STREAM_END means the data was cut off, broken or too large.
    const bool whole = inflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return whole ? out : "";
}
} // namespace

// Large answers go out gzipped to clients that take gzip, as the program's HTTP stack does; the
// rest get them as they are.
TEST_F(ServerTest, LargeAnswersAreGzippedForClientsThatTakeIt) {
    const auto owner = addOwner();
    const auto client = clientFor(owner);
    const auto account = newId();
    createAccount(client, account, "Checking");
    std::vector<nlohmann::json> operations;
    for (int i = 0; i < 20; ++i) {
        operations.push_back(createOperation(i, newId(), account, "2024-01-01", 100 + i));
    }
    sendBatch(client, operations);
    const auto expected = client.download()["transactions"];
    struct Case {
        const char* acceptEncoding;
        bool gzipped;
    };
    for (const auto& [acceptEncoding, gzipped] : std::vector<Case>{
             {"gzip, deflate", true},
             {"deflate;q=1.0, GZIP;q=0.5", true},
             {"gzip;q=0", false},
             {"deflate", false},
             {"", false},
         }) {
        // "Connection: close" matters because the reader below waits for the server to close the
        // connection.
        RawConnection connection(server->port());
        connection.send("GET /sync HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                        "X-Account-Owner-Id: " +
                        owner.id + "\r\nX-Password: " + owner.password +
                        "\r\nAccept-Encoding: " + acceptEncoding + "\r\n\r\n");
        const auto answer =
            parseAnswer(connection.readUntilClosed(std::chrono::seconds(10)).value_or(""));
        ASSERT_EQ(answer.status, 200) << acceptEncoding;
        EXPECT_EQ(answer.head.find("Content-Encoding: gzip") != std::string::npos, gzipped)
            << acceptEncoding << "\n"
            << answer.head;
        const std::string json = gzipped ? inflated(answer.body) : answer.body;
        // With false as the last argument, bad JSON gives a discarded value instead of an
        // exception, and is_object() then fails the check with its message.
        const auto parsed = nlohmann::json::parse(json, nullptr, false);
        EXPECT_TRUE(parsed.is_object() && parsed["transactions"] == expected)
            << acceptEncoding << ": the rows differ from a plain download's";
    }
}
