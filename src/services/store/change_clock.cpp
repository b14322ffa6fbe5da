// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/store/change_clock.h"

#include "common/field_clock.h"
#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"

#include <chrono>
#include <sodium.h>
#include <stdexcept>

namespace store {

namespace {
std::string randomHex() {
    // Returns 1 when the library is already initialised, so only a negative result is a failure
    // and repeated calls are fine.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not be initialised");
    }
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    // Two hex digits for each byte and the closing zero: 16 bytes need 33 characters.
    char text[sizeof bytes * 2 + 1];
    sodium_bin2hex(text, sizeof text, bytes, sizeof bytes);
    return text;
}

// Made on first use and then read back, so the id stays the same for as long as the app state
// keeps it.
std::string deviceId() {
    if (auto id = LocalDbService::getAppState(AppStateKey::deviceId)) {
        return *id;
    }
    std::string id = randomHex();
    LocalDbService::setAppState(AppStateKey::deviceId, id);
    return id;
}

// None both when no clock is stored and when the stored text does not parse.
std::optional<FieldClock> lastClock() {
    const auto text = LocalDbService::getAppState(AppStateKey::changeClock);
    return text ? FieldClock::parse(*text) : std::nullopt;
}

std::int64_t nowMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

std::string nextChangeClock() {
    const std::string clock = nextFieldClock(lastClock(), nowMilliseconds(), deviceId()).text();
    // Stored before it is handed out, so that the next call builds on it even if the system time
    // has been set back.
    LocalDbService::setAppState(AppStateKey::changeClock, clock);
    return clock;
}

void observeChangeClock(const std::string& seen) {
    const auto clock = FieldClock::parse(seen);
    const auto last = lastClock();
    // Compares the clocks' text form and only ever moves forward: an equal or older clock writes
    // nothing.
    if (clock && (!last || clock->text() > last->text())) {
        LocalDbService::setAppState(AppStateKey::changeClock, clock->text());
    }
}

std::string newOperationId() {
    return randomHex();
}

} // namespace store
