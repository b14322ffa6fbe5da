// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/sodium_init.h"

#include <sodium.h>
#include <stdexcept>

// Initialises libsodium once per process; if that failed, each call throws std::runtime_error.
void requireSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}
