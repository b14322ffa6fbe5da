// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// The fuzz inputs are plain text so that seeds can be written and read by hand: fields are
// separated by line feeds, and the last field takes the rest of the input (line feeds included).

// Splits the input into exactly `count` fields; missing fields are empty.
std::vector<std::string> inputFields(const std::uint8_t* data, std::size_t size, std::size_t count);

// The input as one text.
std::string inputText(const std::uint8_t* data, std::size_t size);

// Reports a broken promise of the code under test and stops the run, so libFuzzer keeps the
// input. Used instead of assert, which the optimised fuzz build compiles away.
[[noreturn]] void fuzzFailure(std::string_view what, std::string_view detail = {});

// The detail is a text, or a function that makes it: a costly detail (a whole answer written
// out) is then only made when the check fails.
template <typename Detail = std::string_view>
void requireThat(bool holds, std::string_view what, const Detail& detail = {}) {
    if (holds) {
        return;
    }
    if constexpr (std::is_invocable_v<Detail>) {
        fuzzFailure(what, detail());
    } else {
        fuzzFailure(what, detail);
    }
}

// The developer log would print a line per input; the fuzz runs discard it.
void silenceDevLog();
