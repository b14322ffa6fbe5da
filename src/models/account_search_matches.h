#pragma once

#include "common/huge_page_blocks.h"
#include "models/account_search_match.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>

// The rows found by a search over all accounts, in order. Such a search can return every row of
// the database, so the rows stay in the blocks they were read into.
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
    AccountSearchMatches(std::initializer_list<AccountSearchMatch> matches);

    void push_back(AccountSearchMatch row) { rows.push_back(std::move(row)); }

    std::size_t size() const { return rows.size(); }
    bool empty() const { return rows.size() == 0; }
    const AccountSearchMatch& operator[](std::size_t index) const { return rows[index]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, rows.size()}; }

    bool operator==(const AccountSearchMatches& other) const;

private:
    HugePageBlocks<AccountSearchMatch> rows;
};
