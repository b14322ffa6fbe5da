// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// JSON numbers that no 64-bit integer can hold. The JSON reader keeps an integer up to 2^64 - 1
// as unsigned and reads a longer one as a floating-point number; stored as cents either would
// wrap around or be cut, so they are refused instead.

template <typename Json> bool isNumberOutsideInt64(const Json& value) {
    if (value.is_number_unsigned()) {
        return value.template get<std::uint64_t>() >
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    if (value.is_number_float()) {
        // Both bounds are excluded: an integer text just below -2^63 reads as exactly -2^63.
        const double number = value.template get<double>();
        return !(number > -9223372036854775808.0 && number < 9223372036854775808.0);
    }
    return false;
}

// The first key of the object whose value is such a number; none when every value fits.
template <typename Json> std::optional<std::string> keyOfNumberOutsideInt64(const Json& object) {
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        if (isNumberOutsideInt64(entry.value())) {
            return entry.key();
        }
    }
    return std::nullopt;
}
