// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_columns.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double minimumTotal = 746;

double weightOf(const ColumnWidthWeights& weights, std::string_view title, int fallback) {
    const auto entry = std::find_if(weights.begin(), weights.end(),
                                    [title](const auto& pair) { return pair.first == title; });
    const int weight = entry == weights.end() ? fallback : entry->second;
    // A negative weight would hand out negative width; it takes no share instead.
    return std::max(weight, 0);
}

} // namespace

ColumnAlignment registerColumnAlignment(RegisterColumn column) {
    switch (column) {
    case RegisterColumn::payment:
    case RegisterColumn::deposit:
    case RegisterColumn::balance:
        return ColumnAlignment::right;
    case RegisterColumn::clr:
    case RegisterColumn::sync:
        return ColumnAlignment::centre;
    default:
        return ColumnAlignment::left;
    }
}

bool registerColumnHasHoverText(RegisterColumn column) {
    switch (column) {
    case RegisterColumn::check:
    case RegisterColumn::payee:
    case RegisterColumn::category:
    case RegisterColumn::comment:
    case RegisterColumn::transfer:
        return true;
    default:
        return false;
    }
}

ColumnWidthWeights defaultColumnWidthWeights() {
    return {{"Date", 3},     {"Check", 1},   {"Payee", 4},   {"Category", 2},
            {"Comment", 5},  {"Payment", 3}, {"Deposit", 3}, {"Balance", 3},
            {"Transfer", 1}, {"Clr", 1},     {"Sync", 1}};
}

std::array<double, registerColumnCount> RegisterColumnWidths::inColumnOrder() const {
    return {dateWidth,    checkWidth,   payeeWidth,    categoryWidth, commentWidth, paymentWidth,
            depositWidth, balanceWidth, transferWidth, clrWidth,      syncWidth};
}

double RegisterColumnWidths::total() const {
    const auto widths = inColumnOrder();
    return std::accumulate(widths.begin(), widths.end(), 0.0);
}

RegisterColumnWidths calculateRegisterColumnWidths(double availableWidth,
                                                   const ColumnWidthWeights& weights) {
    const double extra = std::max(availableWidth, minimumTotal) - minimumTotal;
    const double date = weightOf(weights, "Date", 3);
    const double check = weightOf(weights, "Check", 1);
    const double payee = weightOf(weights, "Payee", 4);
    const double category = weightOf(weights, "Category", 2);
    const double comment = weightOf(weights, "Comment", 5);
    const double transfer = weightOf(weights, "Transfer", 1);
    const double sumAll = date + check + payee + category + comment + transfer;
    const double sumRest = category + comment + transfer;

    const auto firstShare = [&](double weight) {
        return extra > 0 && sumAll > 0 ? extra * weight / sumAll : 0.0;
    };
    RegisterColumnWidths widths;
    widths.checkWidth = std::clamp(26 + firstShare(check), 26.0, 68.0);
    widths.dateWidth = std::clamp(90 + firstShare(date), 90.0, 108.0);
    widths.payeeWidth = std::clamp(65 + firstShare(payee), 65.0, 120.0);

    const double rest = std::max(0.0, extra - (widths.checkWidth - 26) - (widths.dateWidth - 90) -
                                          (widths.payeeWidth - 65));
    const bool shareRest = rest > 0 && sumRest > 0;
    widths.categoryWidth = 47 + (shareRest ? rest * category / sumRest : 0);
    widths.commentWidth = 90 + (shareRest ? rest * comment / sumRest : 0);
    widths.transferWidth = 40 + (shareRest ? rest * transfer / sumRest : 0);

    widths.paymentWidth = 94;
    widths.depositWidth = 94;
    widths.balanceWidth = 104;
    widths.clrWidth = 48;
    widths.syncWidth = 48;
    return widths;
}

std::array<int, registerColumnCount> wholePixelWidths(const RegisterColumnWidths& widths) {
    std::array<int, registerColumnCount> pixels{};
    double edge = 0;
    long previousRounded = 0;
    const auto exact = widths.inColumnOrder();
    for (std::size_t index = 0; index < exact.size(); ++index) {
        edge += exact[index];
        const long rounded = std::lround(edge);
        pixels[index] = static_cast<int>(rounded - previousRounded);
        previousRounded = rounded;
    }
    return pixels;
}
