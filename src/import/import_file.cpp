// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/import_file.h"

#include "common/text.h"
#include "import/csv_reader.h"
#include "import/ofx_reader.h"

// Picks the reader for a file's bytes and gives it what it needs. The format is tested on the raw
// bytes, since OFX bytes go to their reader undecoded. QIF and CSV bytes are decoded first, and
// settings not chosen are then detected from the decoded text.
ImportFormat detectImportFormat(std::string_view bytes) {
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    if (bytes.starts_with(byteOrderMark)) {
        bytes.remove_prefix(byteOrderMark.size());
    }
    // Trimmed so that blank lines before the header do not hide it, and lower-cased so that
    // "<OFX>" and "<ofx>" both match.
    const std::string start = asciiLowerCase(trimmedView(bytes.substr(0, 4096)));
    if (start.starts_with("ofxheader") || start.find("<ofx>") != std::string::npos) {
        return ImportFormat::ofx;
    }
    if (looksLikeQif(bytes)) {
        return ImportFormat::qif;
    }
    return ImportFormat::csv;
}

ImportedFile readImportFile(std::string_view bytes, const ImportChoices& choices) {
    const ImportFormat format = choices.format.value_or(detectImportFormat(bytes));
    if (format == ImportFormat::ofx) {
        return readOfx(bytes);
    }
    const TextEncoding encoding = choices.encoding.value_or(detectTextEncoding(bytes));
    const std::string text = decodeToUtf8(bytes, encoding);
    ImportedFile file = format == ImportFormat::qif
                            ? readQif(text, choices.qif.value_or(detectQifSettings(text)))
                            : readCsv(text, choices.csv.value_or(detectCsvSettings(text)));
    // The encoding really used, chosen or detected; OFX has returned by now with what its reader
    // set.
    file.encoding = encoding;
    return file;
}
