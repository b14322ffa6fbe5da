// SPDX-License-Identifier: GPL-3.0-or-later

#include "http/refusal_reasons.h"

namespace korrowin::server::http {

// Maps a status to a string literal, so the pointer stays valid and nobody frees it. A status
// without its own case, such as 400, gets the general sentence, never null.
const char* refusalReason(int status) {
    switch (status) {
    case 404:
        return "No such endpoint";
    case 405:
        return "Method not allowed";
    case 408:
        return "The request did not arrive in time";
    case 413:
        return "The request body is too large";
    case 415:
        return "The request body must not be compressed or otherwise encoded";
    case 431:
        return "The request headers are too large or too many";
    default:
        return "The request could not be handled";
    }
}

} // namespace korrowin::server::http
