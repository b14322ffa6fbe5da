// SPDX-License-Identifier: GPL-3.0-or-later

#include "fuzz_input.h"

#include "common/dev_log.h"

#include <cstdio>
#include <cstdlib>

// Cuts the raw input into text fields for the fuzz targets and aborts the run with a message when
// a check fails. With a count of 2, "a\nb\nc" becomes "a" and "b\nc".
std::vector<std::string> inputFields(const std::uint8_t* data, std::size_t size,
                                     std::size_t count) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (fields.size() + 1 < count && start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            // One past the end marks input that ran out without a line feed; a start equal to the
            // size means a line feed came last. Either way the next field is empty.
            start = text.size() + 1;
        } else {
            fields.emplace_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    fields.emplace_back(start <= text.size() ? text.substr(start) : std::string_view());
    fields.resize(count);
    return fields;
}

std::string inputText(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

void fuzzFailure(std::string_view what, std::string_view detail) {
    // The views need not end in a zero byte, so %.*s gets their lengths.
    std::fprintf(stderr, "\nFUZZ CHECK FAILED: %.*s\n%.*s\n", static_cast<int>(what.size()),
                 what.data(), static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void silenceDevLog() {
    setDevLogSink([](std::string_view) {});
}
