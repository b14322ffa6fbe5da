// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/huge_page_allocator.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

// Rows appended one by one into blocks that never move once full, the full ones on huge pages:
// one vector grown row by row to hundreds of megabytes copies every row at each doubling and
// touches its memory twice. The first block grows as rows come, so a few rows stay small.
template <typename T> class HugePageBlocks {
public:
    void push_back(T row) {
        if (blocks.empty() || blocks.back().size() == rowsPerBlock) {
            blocks.emplace_back();
            if (blocks.size() > 1) {
                blocks.back().reserve(rowsPerBlock);
            }
        }
        Block& block = blocks.back();
        if (block.size() == block.capacity()) {
            block.reserve(std::min(rowsPerBlock, std::max<std::size_t>(64, block.capacity() * 2)));
        }
        block.push_back(std::move(row));
        ++count;
    }

    std::size_t size() const { return count; }
    const T& operator[](std::size_t index) const {
        return blocks[index / rowsPerBlock][index % rowsPerBlock];
    }

    // Every row moved, in order, into one list of exactly their number, itself put on huge pages
    // where it is large; the blocks are freed as they empty.
    std::vector<T> moveIntoList() && {
        std::vector<T> rows;
        rows.reserve(count);
        huge_pages::adviseUntouched(rows.data(), count * sizeof(T));
        for (Block& block : blocks) {
            std::move(block.begin(), block.end(), std::back_inserter(rows));
            block = {};
        }
        blocks.clear();
        count = 0;
        return rows;
    }

private:
    using Block = std::vector<T, HugePageAllocator<T>>;
    static constexpr std::size_t rowsPerBlock = huge_pages::blockBytes / sizeof(T);

    std::vector<Block> blocks;
    std::size_t count = 0;
};
