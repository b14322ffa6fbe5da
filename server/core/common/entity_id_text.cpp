// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/common/entity_id_text.h"

#include <algorithm>

namespace korrowin::server::common {

namespace {
// The length of the UTF-8 sequence starting at `text[at]`, or 0 when none starts there: no
// overlong forms, no surrogates, nothing beyond U+10FFFF.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // E0 followed by less than A0 would be an overlong form of a code point below U+0800, and
        // ED followed by more than 9F would be a surrogate: ED A0 80 is refused because A0 is
        // above 9F.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // F0 followed by less than 90 would be an overlong form, and F4 followed by more than 8F
        // would lie beyond U+10FFFF.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    // The length is tested first, so a sequence cut off by the end of the text is refused before a
    // byte past that end is read.
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = at + 2; i < at + length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) {
            return 0;
        }
    }
    return length;
}
} // namespace

bool isUtf8(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            return false;
        }
        at += length;
    }
    return true;
}

bool isEntityId(std::string_view text) {
    // The cast matters where char is signed: without it, bytes from 0x80 up would be negative and
    // count as control characters.
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    return !text.empty() && text.size() <= maximumEntityIdLength && !control && isUtf8(text);
}

} // namespace korrowin::server::common
