// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <optional>
#include <string>
#include <string_view>

// The encodings files arrive in. Banks and older programs still write the Western legacy code
// pages; everything the program keeps is UTF-8.
enum class TextEncoding { utf8, windows1252, latin1 };

// UTF-8 when the bytes are valid UTF-8 (with or without a byte order mark), else Windows-1252:
// it agrees with ISO-8859-1 on every printable character and also reads the curly quotes, dashes
// and euro sign that ISO-8859-1 lacks, so it is the better guess for any legacy file.
TextEncoding detectTextEncoding(std::string_view bytes);

// The bytes as UTF-8 text, without a byte order mark. Invalid UTF-8 sequences become U+FFFD.
std::string decodeToUtf8(std::string_view bytes, TextEncoding encoding);

// "UTF-8", "Windows-1252", "ISO-8859-1": the names shown for a choice, and read back.
std::string_view textEncodingName(TextEncoding encoding);
std::optional<TextEncoding> textEncodingNamed(std::string_view name);
