// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/loopback_host.h"

bool isLoopbackHost(const std::string& host) {
    return host == "127.0.0.1" || host == "::1" || host == "localhost";
}
