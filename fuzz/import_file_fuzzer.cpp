// SPDX-License-Identifier: GPL-3.0-or-later
// Bank files as the import reads them, through our own CSV, QIF and OFX readers with everything
// detected. Input: the first byte chooses the reader (0: CSV, 1: QIF, 2: OFX, by its value modulo
// 3); the rest is the file's bytes.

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
    constexpr ImportFormat formats[] = {ImportFormat::csv, ImportFormat::qif, ImportFormat::ofx};
    const ImportFormat format = formats[data[0] % 3];
    const ImportedFile file = readImportFile(bytes, {.format = format});
    requireThat(file.format == format, "the chosen reader was not used");
    requireThat(format == ImportFormat::ofx || !file.accounts.empty(),
                "a CSV or QIF file without its account");
    for (const auto& account : file.accounts) {
        for (const auto& row : account.rows) {
            if (row.isReadable()) {
                // What the writer takes from a readable row must be there and well formed.
                requireThat(row.date && isIsoDate(*row.date),
                            "a readable row without a YYYY-MM-DD date", row.date.value_or("none"));
                requireThat(row.amountCents.has_value(), "a readable row without an amount");
            }
            requireThat(row.sourceLine >= 1, "a row without its line");
        }
    }
    if (format == ImportFormat::ofx && file.accounts.empty()) {
        requireThat(!file.errors.empty(), "an OFX text without a statement and without a word");
    }
    return 0;
}
