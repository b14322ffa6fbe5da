// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// The device's clock of changes (common/field_clock.h), kept in the app state with the device's
// own random id. Each runs inside the caller's transaction, if any.
namespace store {

// The clock of a change made now on this device: later than every clock the device made or saw.
std::string nextChangeClock();
// Moves the device's clock up to `seen`, a clock from a download, when that is newer: a change
// made after seeing another device's change is always the newer one. Text that is not a clock
// is left aside.
void observeChangeClock(const std::string& seen);
// A fresh random id for one write of a queue item; the server applies each id once.
std::string newOperationId();

} // namespace store
