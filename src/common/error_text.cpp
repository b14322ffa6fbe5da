// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/error_text.h"

// Builds the program's own error and turns any caught exception into text; the dynamic type
// decides, so a GeneralError caught as std::exception still gets its prefix.
GeneralError::GeneralError(const std::string& message, std::optional<int> status)
    : std::runtime_error(message)
    , statusCode(status) {}

std::string errorText(const std::exception& error) {
    if (const auto* general = dynamic_cast<const GeneralError*>(&error)) {
        return general->text();
    }
    return error.what();
}
