// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace korrowin::server::http {

// The plain-text reason the HTTP layer gives with a status it answers by itself (404, 413, ...).
const char* refusalReason(int status);

} // namespace korrowin::server::http
