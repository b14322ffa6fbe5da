// SPDX-License-Identifier: GPL-3.0-or-later
// Files arrive in UTF-8 or in the Western legacy code pages; the program keeps UTF-8.

#include "import/text_encoding.h"

#include <gtest/gtest.h>

namespace {

// Checks that bytes are matched to an encoding, decoded to UTF-8, and that encodings are found
// again by name. Detection goes by the bytes alone: well-formed UTF-8 counts as such with or
// without a mark, and one malformed sequence makes the text Windows-1252. No detection case
// expects Latin-1; the decoding cases name it explicitly.
TEST(TextEncodingTest, DetectsUtf8AndFallsBackToWindows1252) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding expected;
    };
    const Case cases[] = {
        {"plain ASCII", "date,payee\n", TextEncoding::utf8},
        {"UTF-8 with a byte order mark",
         "\xEF\xBB\xBF"
         "Caf\xC3\xA9",
         TextEncoding::utf8},
        {"UTF-8 without a mark", "Caf\xC3\xA9 \xE2\x82\xAC", TextEncoding::utf8},
        {"a legacy e acute", "Caf\xE9", TextEncoding::windows1252},
        {"a legacy euro sign", "\x80 5", TextEncoding::windows1252},
        {"a cut UTF-8 sequence", "Caf\xC3", TextEncoding::windows1252},
        {"an overlong UTF-8 slash", "\xC0\xAF", TextEncoding::windows1252},
        {"a UTF-8 surrogate", "\xED\xA0\x80", TextEncoding::windows1252},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectTextEncoding(c.bytes), c.expected) << c.name;
    }
}

TEST(TextEncodingTest, DecodesEachEncodingToUtf8) {
    struct Case {
        std::string bytes;
        TextEncoding encoding;
        std::string utf8;
    };
    // A literal is split where a hex escape meets a letter such as b, which would otherwise be
    // read as another digit. The byte 80 shows the difference between the legacy pages: the euro
    // sign in Windows-1252, the control U+0080 in Latin-1. An invalid byte in UTF-8 becomes U+FFFD
    // and decoding goes on after it.
    const Case cases[] = {
        {"\xEF\xBB\xBF"
         "abc",
         TextEncoding::utf8, "abc"},
        {"Caf\xC3\xA9", TextEncoding::utf8, "Caf\xC3\xA9"},
        {"a\xFF"
         "b",
         TextEncoding::utf8,
         "a\xEF\xBF\xBD"
         "b"},
        {"Caf\xE9", TextEncoding::windows1252, "Caf\xC3\xA9"},
        {"\x80\x93\x9F", TextEncoding::windows1252, "\xE2\x82\xAC\xE2\x80\x9C\xC5\xB8"},
        {"\x81", TextEncoding::windows1252, "\xC2\x81"},
        {"\x80", TextEncoding::latin1, "\xC2\x80"},
        {"\xE9\xFF", TextEncoding::latin1, "\xC3\xA9\xC3\xBF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeToUtf8(c.bytes, c.encoding), c.utf8) << textEncodingName(c.encoding);
    }
}

TEST(TextEncodingTest, NamesReadBackAsTheirEncoding) {
    for (const auto encoding :
         {TextEncoding::utf8, TextEncoding::windows1252, TextEncoding::latin1}) {
        EXPECT_EQ(textEncodingNamed(textEncodingName(encoding)), encoding);
    }
    // An unknown name gives no encoding, not a default one.
    EXPECT_EQ(textEncodingNamed("EBCDIC"), std::nullopt);
}

} // namespace
