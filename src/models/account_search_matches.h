// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/huge_page_blocks.h"
#include "common/huge_page_text.h"
#include "models/account_search_match.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <variant>

// The rows found by a search over all accounts, in order. Such a search can return every row of
// the database, so a row keeps its texts together in one shared text store and is handed out as
// views of them: a fifth of the memory of a record of strings, which the search spent as much
// time filling as SQLite spent finding the rows.
class AccountSearchMatches {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = AccountSearchMatch;
        using difference_type = std::ptrdiff_t;
        using reference = AccountSearchMatch;

        const_iterator() = default;
        const_iterator(const AccountSearchMatches* rows, std::size_t index)
            : rows(rows)
            , index(index) {}
        reference operator*() const { return (*rows)[index]; }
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
    AccountSearchMatches(const AccountSearchMatches& other);
    AccountSearchMatches(AccountSearchMatches&&) noexcept = default;
    AccountSearchMatches& operator=(const AccountSearchMatches& other);
    AccountSearchMatches& operator=(AccountSearchMatches&&) noexcept = default;

    // Keeps a copy of the row's texts: the row may view a statement's buffers.
    void push_back(const AccountSearchMatch& row);

    std::size_t size() const { return rows.size(); }
    bool empty() const { return rows.size() == 0; }
    // Views of this list's texts, valid while it lives.
    AccountSearchMatch operator[](std::size_t index) const;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, rows.size()}; }

    bool operator==(const AccountSearchMatches& other) const;

private:
    // A text amount, kept among the row's texts (a damaged row; the total counts it as zero).
    struct AmountInTexts {};
    using StoredAmount = std::variant<std::nullptr_t, std::int64_t, double, AmountInTexts>;

    // A row's six texts and a text amount, one after another from `texts`, each ending where
    // `textEnds` says.
    struct StoredRow {
        const char* texts;
        std::array<std::uint32_t, 7> textEnds;
        StoredAmount amount;
        std::int64_t rowId;
    };

    HugePageBlocks<StoredRow> rows;
    HugePageText texts;
};
