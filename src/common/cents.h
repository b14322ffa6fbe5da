// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

// Arithmetic on cents that refuses to wrap around: an amount or balance that silently became
// another number would be worse than a change that is refused. Both throw std::overflow_error
// with a message that names the amounts.

// a + b.
std::int64_t addCents(std::int64_t a, std::int64_t b);
// a - b.
std::int64_t subtractCents(std::int64_t a, std::int64_t b);
// -amount, the other side of a transfer. The lowest 64-bit amount has no opposite.
std::int64_t negateCents(std::int64_t amount);
