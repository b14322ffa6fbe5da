// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/cents.h"

#include <limits>
#include <stdexcept>
#include <string>

// Adds, subtracts and negates 64-bit cent amounts, and throws where the true result does not fit.
// Each function tests its operands before it calculates, because signed overflow is undefined
// behaviour in C++ and cannot be detected reliably from the result.
std::int64_t addCents(std::int64_t a, std::int64_t b) {
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    // Moving the limit by b keeps the test itself from overflowing; the sign of b picks the limit
    // at risk. With b = 5, a may be at most highest - 5.
    if ((b > 0 && a > highest - b) || (b < 0 && a < lowest - b)) {
        throw std::overflow_error("The sum of " + std::to_string(a) + " and " + std::to_string(b) +
                                  " cents is beyond the largest amount that can be kept");
    }
    return a + b;
}

std::int64_t subtractCents(std::int64_t a, std::int64_t b) {
    constexpr auto highest = std::numeric_limits<std::int64_t>::max();
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    // The signs are swapped here: taking away a negative b raises the result. Testing with -b
    // through addCents would fail for the lowest b, which has no opposite.
    if ((b < 0 && a > highest + b) || (b > 0 && a < lowest + b)) {
        throw std::overflow_error("The difference of " + std::to_string(a) + " and " +
                                  std::to_string(b) +
                                  " cents is beyond the largest amount that can be kept");
    }
    return a - b;
}

std::int64_t negateCents(std::int64_t amount) {
    if (amount == std::numeric_limits<std::int64_t>::min()) {
        throw std::overflow_error("The amount " + std::to_string(amount) +
                                  " cents has no opposite amount, so no transfer can carry it");
    }
    return -amount;
}
