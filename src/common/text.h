// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <string_view>

// The text without surrounding white space, as typed fields and search texts are compared.
std::string trimmed(std::string_view text);
// The same, as a view into the text.
std::string_view trimmedView(std::string_view text);

// The text with ASCII letters in lower case and every other byte unchanged, the way SQLite's
// LOWER and LIKE fold case; searches, suggestions and e-mail addresses all compare this form.
std::string asciiLowerCase(std::string_view text);
