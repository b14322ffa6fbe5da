// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/text.h"

// Trims ASCII white space and lowers ASCII letters. trimmed copies what trimmedView finds; the
// view itself is valid only as long as the characters it was given. Text of nothing but white
// space gives an empty result.
std::string_view trimmedView(std::string_view text) {
    constexpr std::string_view whitespace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

std::string trimmed(std::string_view text) {
    return std::string(trimmedView(text));
}

std::string asciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& character : lower) {
        // A plain range test leaves UTF-8 bytes alone and does not depend on the locale, as
        // std::tolower would.
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return lower;
}
