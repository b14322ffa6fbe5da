// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/text_encoding.h"

#include <array>
#include <cstdint>

namespace {

// Tells whether bytes are UTF-8 and converts them to clean UTF-8 text. Detection and repair share
// one validator, validSequenceLength, so text detected as UTF-8 passes through repair unchanged.
// The two single-byte encodings turn each byte into one code point through singleByteToUtf8 and
// have no invalid input. An encoding, detected or chosen by name, is what decodeToUtf8 needs to
// pick its path.
constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

// Windows-1252's characters for the bytes 0x80 to 0x9F. The five bytes it leaves undefined keep
// their ISO-8859-1 meaning (a C1 control), as browsers read them.
constexpr std::array<char32_t, 32> windows1252HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes three bytes at most, which is enough here because the highest code passed in is the
// table's 0x2122. For example, 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The length of the valid UTF-8 sequence at `at`, or 0 when there is none (overlong forms,
// surrogates and code points past U+10FFFF are invalid).
std::size_t validSequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead < 0x80) {
        // Leads 80 to BF are continuation bytes, and C0 and C1 could only start overlong ASCII, so
        // they end in the final branch.
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0, a second byte below A0 would encode less than U+0800, which fits in two bytes;
        // after ED, one above 9F would reach the surrogates at U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off at the end of the text is rejected before
    // its missing bytes are read. The narrowed range applies to the second byte alone.
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = validSequenceLength(bytes, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

std::string repairedUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = validSequenceLength(bytes, at);
        if (length == 0) {
            out += replacementCharacter;
            // Skipping a single byte lets decoding resume at the next possible lead: E2 82 41
            // gives two replacement characters and then "A".
            ++at;
        } else {
            out += bytes.substr(at, length);
            at += length;
        }
    }
    return out;
}

std::string singleByteToUtf8(std::string_view bytes, bool windows1252) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        const bool highControl = byte >= 0x80 && byte <= 0x9F;
        // The table starts at byte 0x80, so 0x93 reads entry 19, the curly quote 0x201C. Other
        // bytes equal their code point.
        appendUtf8(out, windows1252 && highControl ? windows1252HighControls[byte - 0x80]
                                                   : static_cast<char32_t>(byte));
    }
    return out;
}

} // namespace

TextEncoding detectTextEncoding(std::string_view bytes) {
    return isValidUtf8(bytes) ? TextEncoding::utf8 : TextEncoding::windows1252;
}

std::string decodeToUtf8(std::string_view bytes, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::utf8:
        // The mark is itself valid UTF-8, so repair would keep it; it has to be removed first.
        if (bytes.starts_with(utf8ByteOrderMark)) {
            bytes.remove_prefix(utf8ByteOrderMark.size());
        }
        return repairedUtf8(bytes);
    case TextEncoding::windows1252:
        return singleByteToUtf8(bytes, true);
    case TextEncoding::latin1:
        return singleByteToUtf8(bytes, false);
    }
    return {};
}

std::string_view textEncodingName(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::utf8:
        return "UTF-8";
    case TextEncoding::windows1252:
        return "Windows-1252";
    case TextEncoding::latin1:
        return "ISO-8859-1";
    }
    return {};
}

std::optional<TextEncoding> textEncodingNamed(std::string_view name) {
    for (const auto encoding :
         {TextEncoding::utf8, TextEncoding::windows1252, TextEncoding::latin1}) {
        // The match is exact, so "utf-8" finds nothing. A new encoding must also join the list
        // above to be found.
        if (textEncodingName(encoding) == name) {
            return encoding;
        }
    }
    return std::nullopt;
}
