// SPDX-License-Identifier: GPL-3.0-or-later
// Bank files as the import reads them, through our own CSV and QIF readers with everything
// detected. (OFX goes through libofx, a library of its own, and is left to its own fuzzing.)
// Input: the first byte chooses the reader (even: CSV, odd: QIF); the rest is the file's bytes.

#include "import/import_file.h"

#include "fuzz_input.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {
bool isIsoDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return false;
    }
    for (const std::size_t at : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
        if (text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const ImportFormat format = data[0] % 2 == 0 ? ImportFormat::csv : ImportFormat::qif;
    const ImportedFile file = readImportFile(bytes, {.format = format});
    requireThat(file.format == format, "the chosen reader was not used");
    for (const auto& row : file.rows) {
        if (row.isReadable()) {
            // What the writer takes from a readable row must be there and well formed.
            requireThat(row.date && isIsoDate(*row.date),
                        "a readable row without a YYYY-MM-DD date", row.date.value_or("none"));
            requireThat(row.amountCents.has_value(), "a readable row without an amount");
        }
        requireThat(row.sourceLine >= 1, "a row without its line");
    }
    return 0;
}
