// SPDX-License-Identifier: GPL-3.0-or-later

#include "common/huge_page_text.h"

#include <algorithm>

char* HugePageText::append(std::size_t bytes) {
    if (blocks.empty() || bytes > lastBlockBytes - lastBlockUsed) {
        // The first blocks grow from one page, so a few texts stay small; a text longer than a
        // block gets a block of its own size.
        constexpr std::size_t firstBlockBytes = 4096;
        const std::size_t grown =
            std::min(huge_pages::blockBytes, std::max(firstBlockBytes, lastBlockBytes * 2));
        const std::size_t blockBytes = std::max(bytes, grown);
        blocks.emplace_back(static_cast<char*>(huge_pages::allocate(blockBytes)),
                            Release{blockBytes});
        lastBlockBytes = blockBytes;
        lastBlockUsed = 0;
    }
    char* room = blocks.back().get() + lastBlockUsed;
    lastBlockUsed += bytes;
    return room;
}
