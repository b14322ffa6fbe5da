// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/common/loopback_host.h"

namespace korrowin::server::common {

bool isLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}

} // namespace korrowin::server::common
