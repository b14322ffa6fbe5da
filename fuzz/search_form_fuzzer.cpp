// SPDX-License-Identifier: GPL-3.0-or-later
// The search dialog's fields as typed, through the Search button's check.
// Input: twelve lines, in the dialog's order: payee, category, comment, check number, transfer,
// date from, date to, minimum payment, maximum payment, minimum deposit, maximum deposit,
// cleared status; then a thirteenth whose length picks the user's money format.

#include "rules/search_form.h"

#include "fuzz_input.h"
#include "money_formats.h"

#include <cstddef>
#include <cstdint>

namespace {
struct FuzzedForm {
    SearchFormTexts texts;
    const MoneyFormat& money;
};

FuzzedForm fuzzedForm(const std::uint8_t* data, std::size_t size) {
    auto fields = inputFields(data, size, 13);
    const auto formats = fuzzedMoneyFormats();
    const MoneyFormat& money = formats[fields[12].size() % formats.size()];
    return {SearchFormTexts{
                .payee = std::move(fields[0]),
                .category = std::move(fields[1]),
                .comment = std::move(fields[2]),
                .checkNumber = std::move(fields[3]),
                .transfer = std::move(fields[4]),
                .dateFrom = std::move(fields[5]),
                .dateTo = std::move(fields[6]),
                .minPayment = std::move(fields[7]),
                .maxPayment = std::move(fields[8]),
                .minDeposit = std::move(fields[9]),
                .maxDeposit = std::move(fields[10]),
                .clearedStatus = std::move(fields[11]),
            },
            money};
}

bool ordered(const std::optional<std::int64_t>& minimum,
             const std::optional<std::int64_t>& maximum) {
    return !minimum || !maximum || *minimum <= *maximum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const FuzzedForm form = fuzzedForm(data, size);
    const SearchFormCheck check = checkSearchForm(form.texts, form.money);
    requireThat(check.criteria.has_value() == check.error.empty(),
                "a check with both criteria and an error, or with neither");
    if (!check.criteria) {
        return 0;
    }
    const TransactionSearchCriteria& criteria = *check.criteria;
    requireThat(!criteria.isEmpty(), "empty criteria accepted");
    for (const auto& bound : {criteria.minPaymentCents, criteria.maxPaymentCents,
                              criteria.minDepositCents, criteria.maxDepositCents}) {
        requireThat(!bound || *bound >= 0, "negative amount bound accepted");
    }
    requireThat(ordered(criteria.minPaymentCents, criteria.maxPaymentCents) &&
                    ordered(criteria.minDepositCents, criteria.maxDepositCents),
                "minimum above maximum accepted");
    requireThat(!criteria.dateFrom || !criteria.dateTo || *criteria.dateFrom <= *criteria.dateTo,
                "date from after date to accepted");

    // Reopening the dialog on the applied filter shows texts that check to the same filter.
    const SearchFormCheck reopened =
        checkSearchForm(searchFormTextsFor(criteria, form.money), form.money);
    requireThat(reopened.criteria == criteria, "reopened filter checks to another filter",
                reopened.error);
    return 0;
}
