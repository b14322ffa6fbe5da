// SPDX-License-Identifier: GPL-3.0-or-later

#include "models/transaction_search_criteria.h"

#include "common/text.h"

// Counts each set condition once: six texts, two dates, four amount bounds, the cleared status and
// the creation range, 14 at most. A text of blanks counts as unset, but a bound of 0 counts as
// set.
int TransactionSearchCriteria::activeFilterCount() const {
    int count = 0;
    for (const auto* text :
         {&payeeText, &categoryText, &commentText, &checkNumberText, &transferText, &anyText}) {
        count += trimmed(*text).empty() ? 0 : 1;
    }
    count += dateFrom.has_value() + dateTo.has_value();
    for (const auto* bound :
         {&minPaymentCents, &maxPaymentCents, &minDepositCents, &maxDepositCents}) {
        count += bound->has_value() ? 1 : 0;
    }
    count += clearedStatus != "any" ? 1 : 0;
    count += createdBetween.has_value() ? 1 : 0;
    return count;
}
