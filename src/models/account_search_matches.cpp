// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/account_search_matches.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// The texts of a row in the order they are kept; the amount, when it is a text, follows them.
constexpr std::array<std::string_view AccountSearchMatch::*, 6> textFields = {
    &AccountSearchMatch::transactionDate, &AccountSearchMatch::checknumber,
    &AccountSearchMatch::payee,           &AccountSearchMatch::category,
    &AccountSearchMatch::comment,         &AccountSearchMatch::accountName,
};
// The amount's text is piece 6, after the six fields at 0 to 5. The arrays of seven pieces and
// seven `textEnds` depend on this, so a field added to `textFields` needs both made longer.
constexpr std::size_t amountTextIndex = textFields.size();

} // namespace

AccountSearchMatches::AccountSearchMatches(std::initializer_list<AccountSearchMatch> matches) {
    for (const auto& row : matches) {
        push_back(row);
    }
}

// Copies row by row instead of member by member, because each stored row points into its own
// list's text store. Reading a row of `other` gives views, and `push_back` writes their characters
// into this list's store, so the copy doesn't depend on how long `other` lives.
AccountSearchMatches::AccountSearchMatches(const AccountSearchMatches& other) {
    for (const auto& row : other) {
        push_back(row);
    }
}

AccountSearchMatches& AccountSearchMatches::operator=(const AccountSearchMatches& other) {
    // The copy is built in full as a temporary and then moved in, so if copying throws, this list
    // keeps its rows.
    if (this != &other) {
        *this = AccountSearchMatches(other);
    }
    return *this;
}

void AccountSearchMatches::push_back(const AccountSearchMatch& row) {
    std::array<std::string_view, 7> pieces;
    for (std::size_t index = 0; index < textFields.size(); ++index) {
        pieces[index] = row.*textFields[index];
    }
    const auto* amountText = std::get_if<std::string>(&row.amount);
    pieces[amountTextIndex] = amountText ? std::string_view(*amountText) : std::string_view();

    std::size_t totalBytes = 0;
    for (const auto piece : pieces) {
        totalBytes += piece.size();
    }
    // Ends are kept as 32-bit offsets, so the sum has to fit. Checking before anything is appended
    // leaves the list unchanged when this throws.
    if (totalBytes > std::numeric_limits<std::uint32_t>::max()) {
        throw std::length_error("A search result's texts are longer than 4 GiB together");
    }
    char* room = texts.append(totalBytes);
    StoredRow stored{.texts = room, .textEnds = {}, .amount = nullptr, .rowId = row.rowId};
    std::uint32_t end = 0;
    for (std::size_t index = 0; index < pieces.size(); ++index) {
        // An empty view may hold a null pointer, which `memcpy` must not be given even for zero
        // bytes.
        if (!pieces[index].empty()) {
            std::memcpy(room + end, pieces[index].data(), pieces[index].size());
        }
        // The end is recorded for empty pieces too. A 10-character date, no check number and the
        // payee "Cafe" give the ends 10, 10 and 14, so the check number reads back as the empty
        // span from 10 to 10.
        end += static_cast<std::uint32_t>(pieces[index].size());
        stored.textEnds[index] = end;
    }
    // A text amount leaves only a marker here, since its characters are already stored as the last
    // piece. The other kinds are kept as they are.
    stored.amount = std::visit(
        [](const auto& value) -> StoredAmount {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                return AmountInTexts{};
            } else {
                return value;
            }
        },
        row.amount);
    rows.push_back(stored);
}

AccountSearchMatch AccountSearchMatches::operator[](std::size_t index) const {
    const StoredRow& stored = rows[index];
    const auto piece = [&stored](std::size_t textIndex) {
        const std::uint32_t start = textIndex == 0 ? 0 : stored.textEnds[textIndex - 1];
        return std::string_view(stored.texts + start, stored.textEnds[textIndex] - start);
    };
    AccountSearchMatch row;
    for (std::size_t textIndex = 0; textIndex < textFields.size(); ++textIndex) {
        row.*textFields[textIndex] = piece(textIndex);
    }
    // Turns the marker back into a text. Unlike the six fields, which stay views of the store, a
    // text amount is copied into a string the returned row owns.
    row.amount = std::visit(
        [&piece](const auto& value) -> SqlValue {
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, AmountInTexts>) {
                return std::string(piece(amountTextIndex));
            } else {
                return value;
            }
        },
        stored.amount);
    row.rowId = stored.rowId;
    return row;
}

bool AccountSearchMatches::operator==(const AccountSearchMatches& other) const {
    // The sizes are compared first because this form of `std::equal` takes no end for the second
    // list and would run past a shorter one.
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}
