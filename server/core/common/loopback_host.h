// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

namespace korrowin::server::common {

// Whether a host name or address stays on this machine, where a connection needs no TLS.
bool isLoopbackHost(const std::string& host);

} // namespace korrowin::server::common
