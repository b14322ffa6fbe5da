#include "models/account_search_matches.h"

#include <algorithm>

AccountSearchMatches::AccountSearchMatches(std::initializer_list<AccountSearchMatch> matches) {
    for (const auto& row : matches) {
        push_back(row);
    }
}

bool AccountSearchMatches::operator==(const AccountSearchMatches& other) const {
    return size() == other.size() && std::equal(begin(), end(), other.begin());
}
