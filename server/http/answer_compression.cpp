// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/answer_compression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <zlib.h>

namespace korrowin::server::http {

namespace {
// Below this, the gzip framing and the work outweigh what is saved.
constexpr std::size_t smallestCompressed = 1024;

// Gzips large answer bodies for clients that accept it. The entry point at the end checks the body
// size first, then reads Accept-Encoding, and only then compresses the whole body in memory and
// labels the answer. Nothing is shared between calls, so worker threads can run it side by side.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

// "gzip", "x-gzip" or "*", without "q=0".
bool takesGzip(std::string_view acceptEncoding) {
    while (!acceptEncoding.empty()) {
        const auto comma = acceptEncoding.find(',');
        std::string_view item = acceptEncoding.substr(0, comma);
        // An item without a comma is the last one; the emptied view then ends the loop.
        acceptEncoding =
            comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
        const auto semicolon = item.find(';');
        std::string coding(trimmed(item.substr(0, semicolon)));
        std::transform(coding.begin(), coding.end(), coding.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (coding != "gzip" && coding != "x-gzip" && coding != "*") {
            continue;
        }
        // A coding without a weight counts as 1, and a number that from_chars cannot read leaves
        // that 1 in place. For "deflate, gzip;q=0.5" the first item is skipped and the second
        // gives 0.5, so gzip is taken.
        double weight = 1;
        if (semicolon != std::string_view::npos) {
            const std::string_view parameter = trimmed(item.substr(semicolon + 1));
            if (parameter.starts_with("q=") || parameter.starts_with("Q=")) {
                std::from_chars(parameter.data() + 2, parameter.data() + parameter.size(), weight);
            }
        }
        if (weight > 0) {
            return true;
        }
    }
    return false;
}

std::string gzipped(const std::string& text) {
    z_stream stream{};
    // 15 + 16: the gzip wrapper; the fastest level, since this runs for every large answer.
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib cannot start compressing");
    }
    // deflateBound gives the largest size the output can reach, so the single Z_FINISH call below
    // has room for everything.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    // Cut to the bytes really written, read before deflateEnd; the stream is freed before the
    // check so that a throw leaks nothing.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("zlib could not compress an answer");
    }
    return out;
}
} // namespace

void compressForClient(const ApiRequest& request, ApiResponse& response) {
    if (response.body.size() < smallestCompressed ||
        !takesGzip(request.header("Accept-Encoding"))) {
        return;
    }
    // The body is replaced only once compression has succeeded, so an exception leaves the answer
    // uncompressed and without the label.
    response.body = gzipped(response.body);
    response.contentEncoding = "gzip";
}

} // namespace korrowin::server::http
