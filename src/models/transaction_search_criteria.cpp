#include "models/transaction_search_criteria.h"

std::string trimmed(std::string_view text) {
    constexpr std::string_view whitespace = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(whitespace);
    return std::string(text.substr(first, last - first + 1));
}

std::string asciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& character : lower) {
        if (character >= 'A' && character <= 'Z') {
            character = static_cast<char>(character - 'A' + 'a');
        }
    }
    return lower;
}

int TransactionSearchCriteria::activeFilterCount() const {
    int count = 0;
    for (const auto* text :
         {&payeeText, &categoryText, &commentText, &checkNumberText, &transferText}) {
        count += trimmed(*text).empty() ? 0 : 1;
    }
    count += dateFrom.has_value() + dateTo.has_value();
    for (const auto* bound :
         {&minPaymentCents, &maxPaymentCents, &minDepositCents, &maxDepositCents}) {
        count += bound->has_value() ? 1 : 0;
    }
    count += clearedStatus != "any" ? 1 : 0;
    return count;
}
