#pragma once

#include "common/huge_page_allocator.h"
#include "models/account_search_match.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

// The rows found by a search over all accounts, in order. Such a search can return every row of
// the database, so the rows are kept in blocks that never move once full: one vector grown row by
// row to hundreds of megabytes copies every row at each doubling and touches its memory twice.
class AccountSearchMatches {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = AccountSearchMatch;
        using difference_type = std::ptrdiff_t;
        using pointer = const AccountSearchMatch*;
        using reference = const AccountSearchMatch&;

        const_iterator() = default;
        const_iterator(const AccountSearchMatches* rows, std::size_t index)
            : rows(rows)
            , index(index) {}
        reference operator*() const { return (*rows)[index]; }
        pointer operator->() const { return &(*rows)[index]; }
        const_iterator& operator++() {
            ++index;
            return *this;
        }
        const_iterator operator++(int) {
            auto before = *this;
            ++index;
            return before;
        }
        bool operator==(const const_iterator&) const = default;

    private:
        const AccountSearchMatches* rows = nullptr;
        std::size_t index = 0;
    };

    AccountSearchMatches() = default;
    AccountSearchMatches(std::initializer_list<AccountSearchMatch> rows);

    void push_back(AccountSearchMatch row);

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const AccountSearchMatch& operator[](std::size_t index) const {
        return blocks[index / rowsPerBlock][index % rowsPerBlock];
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count}; }

    bool operator==(const AccountSearchMatches& other) const;

private:
    using Block = std::vector<AccountSearchMatch, HugePageAllocator<AccountSearchMatch>>;
    static constexpr std::size_t rowsPerBlock = huge_pages::blockBytes / sizeof(AccountSearchMatch);

    std::vector<Block> blocks;
    std::size_t count = 0;
};
