// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/huge_page_allocator.h"

#include <cstddef>
#include <memory>
#include <vector>

// Texts written one after another into blocks that never move, so a view of one stays valid
// while this lives; once the blocks are large they are on huge pages. Millions of short texts
// kept as strings each cost a 32-byte string beside their letters, and first touching that much
// memory costs as much as reading the rows the texts came from.
class HugePageText {
public:
    // Room for `bytes` letters in one piece, for the caller to fill.
    char* append(std::size_t bytes);

private:
    struct Release {
        std::size_t bytes;
        void operator()(char* memory) const noexcept { huge_pages::release(memory, bytes); }
    };

    std::vector<std::unique_ptr<char[], Release>> blocks;
    std::size_t lastBlockBytes = 0;
    std::size_t lastBlockUsed = 0;
};
