// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace korrowin::server::common {

// libsodium must be initialised once before its first use; safe to call from any thread.
void requireSodium();

} // namespace korrowin::server::common
