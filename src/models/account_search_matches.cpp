#include "models/account_search_matches.h"

#include <algorithm>

AccountSearchMatches::AccountSearchMatches(std::initializer_list<AccountSearchMatch> rows) {
    for (const auto& row : rows) {
        push_back(row);
    }
}

void AccountSearchMatches::push_back(AccountSearchMatch row) {
    if (blocks.empty() || blocks.back().size() == rowsPerBlock) {
        blocks.emplace_back();
        // A search of a few rows stays small; the first block grows as far as a full one.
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

bool AccountSearchMatches::operator==(const AccountSearchMatches& other) const {
    return count == other.count && std::equal(begin(), end(), other.begin());
}
