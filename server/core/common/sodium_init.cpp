// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/common/sodium_init.h"

#include <sodium.h>
#include <stdexcept>

namespace korrowin::server::common {

// Keeps the result of the first sodium_init in a static, so after a failure each later call throws
// too.
void requireSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

} // namespace korrowin::server::common
