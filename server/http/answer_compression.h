// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/api_request.h"

namespace korrowin::server::http {

// Gzips an answer of some size when the request's Accept-Encoding takes gzip, as the program's
// HTTP stack does: a first download of a large register shrinks several times over. Requests
// themselves are never decompressed.
void compressForClient(const ApiRequest& request, ApiResponse& response);

} // namespace korrowin::server::http
