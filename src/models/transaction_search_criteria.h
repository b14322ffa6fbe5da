// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The rows made in one go, such as one import into an account, by their creation stamps
// (created_at), both ends included: such rows are stamped a microsecond apart.
struct CreatedBetween {
    std::string first;
    std::string last;

    bool operator==(const CreatedBetween&) const = default;
};

// A search over registers. Text fields match by "contains" after trimming; payment bounds are
// sizes in cents (positive), not signed amounts.
struct TransactionSearchCriteria {
    std::string payeeText{};
    std::string categoryText{};
    std::string commentText{};
    std::string checkNumberText{};
    std::string transferText{};
    std::optional<std::string> dateFrom{}; // "YYYY-MM-DD", inclusive
    std::optional<std::string> dateTo{};   // "YYYY-MM-DD", inclusive
    std::optional<std::int64_t> minPaymentCents{};
    std::optional<std::int64_t> maxPaymentCents{};
    std::optional<std::int64_t> minDepositCents{};
    std::optional<std::int64_t> maxDepositCents{};
    std::string clearedStatus = "any"; // "any", "cleared" or "uncleared"
    // The quick filter: contained in any of payee, category, memo, check number or transfer.
    std::string anyText{};
    // The rows an import just wrote, so they are easy to find among the account's others.
    std::optional<CreatedBetween> createdBetween{};

    bool isEmpty() const { return activeFilterCount() == 0; }
    // Number of conditions set, 0 to 14.
    int activeFilterCount() const;

    bool operator==(const TransactionSearchCriteria&) const = default;
};
