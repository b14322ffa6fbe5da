// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_columns.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace {

// The columns that share the spare width: their title, their smallest width and their weight when
// none is stored.
struct SharedColumn {
    RegisterColumn column;
    std::string_view title;
    double minimum;
    double defaultWeight;
};
constexpr std::array<SharedColumn, 6> sharedColumns = {{
    {RegisterColumn::date, "Date", 90, 1},
    {RegisterColumn::check, "Check", 26, 1},
    {RegisterColumn::payee, "Payee", 65, 4},
    {RegisterColumn::category, "Category", 47, 2},
    {RegisterColumn::comment, "Comment", 90, 5},
    {RegisterColumn::transfer, "Transfer", 40, 1},
}};
constexpr double paymentWidth = 94;
constexpr double depositWidth = 94;
constexpr double balanceWidth = 104;
constexpr double clrWidth = 48;
constexpr double syncWidth = 48;
// A dragged column leaves the others at least this part of the spare width, so that its weight
// stays finite.
constexpr double largestDraggedShare = 0.95;

// Finds the weight by the column's title; if a title stands twice, the first entry counts. A
// column without an entry gets its default weight, but a stored infinity or NaN gives 0, not the
// default.
double weightOf(const ColumnWidthWeights& weights, const SharedColumn& shared) {
    const auto entry = std::find_if(weights.begin(), weights.end(), [&shared](const auto& pair) {
        return pair.first == shared.title;
    });
    const double weight = entry == weights.end() ? shared.defaultWeight : entry->second;
    // A negative weight would hand out negative width; it takes no share instead.
    return std::isfinite(weight) ? std::max(weight, 0.0) : 0.0;
}

// Relies on the array, the enumerators of RegisterColumn and the members of RegisterColumnWidths
// all standing in the same order. A column added or moved in one of them must be changed in the
// others and in inColumnOrder().
RegisterColumnWidths inColumns(const std::array<double, registerColumnCount>& widths) {
    return {widths[0], widths[1], widths[2], widths[3], widths[4], widths[5],
            widths[6], widths[7], widths[8], widths[9], widths[10]};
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

// The weights of the six sharing columns repeat the default weights in sharedColumns. Change both
// together, or a column with no stored entry would be laid out differently from one with the
// default entry.
ColumnWidthWeights defaultColumnWidthWeights() {
    return {{"Date", 1},     {"Check", 1},   {"Payee", 4},   {"Category", 2},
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
                                                   const ColumnWidthWeights& weights,
                                                   SyncColumn sync) {
    const double leastTotal = minimumRegisterColumnsWidth(sync);
    // Below the minimum total there is nothing to share: the columns keep their minimums and add
    // up to more than the available width.
    const double extra = std::max(availableWidth, leastTotal) - leastTotal;
    double weightTotal = 0;
    for (const auto& shared : sharedColumns) {
        weightTotal += weightOf(weights, shared);
    }
    std::array<double, registerColumnCount> widths{};
    // With the default weights (14 in all) and the Sync column, a width of 1026 leaves 280 to
    // share: Payee gets 65 + 280 * 4 / 14 = 145 and Date 90 + 20 = 110. When all weights are 0 the
    // division is skipped and the spare width stays unused.
    for (const auto& shared : sharedColumns) {
        const double share =
            extra > 0 && weightTotal > 0 ? extra * weightOf(weights, shared) / weightTotal : 0.0;
        widths[static_cast<std::size_t>(shared.column)] = shared.minimum + share;
    }
    widths[static_cast<std::size_t>(RegisterColumn::payment)] = paymentWidth;
    widths[static_cast<std::size_t>(RegisterColumn::deposit)] = depositWidth;
    widths[static_cast<std::size_t>(RegisterColumn::balance)] = balanceWidth;
    widths[static_cast<std::size_t>(RegisterColumn::clr)] = clrWidth;
    widths[static_cast<std::size_t>(RegisterColumn::sync)] =
        sync == SyncColumn::shown ? syncWidth : 0;
    return inColumns(widths);
}

double minimumRegisterColumnsWidth(SyncColumn sync) {
    double total = paymentWidth + depositWidth + balanceWidth + clrWidth;
    total += sync == SyncColumn::shown ? syncWidth : 0;
    for (const auto& shared : sharedColumns) {
        total += shared.minimum;
    }
    return total;
}

// Asks the same table that the layout shares the width by, so a column is resizable exactly when
// its weight has an effect.
bool isRegisterColumnResizable(RegisterColumn column) {
    return std::any_of(sharedColumns.begin(), sharedColumns.end(),
                       [column](const SharedColumn& shared) { return shared.column == column; });
}

std::optional<ColumnWidthWeights> weightsForDraggedColumn(double availableWidth,
                                                          const ColumnWidthWeights& weights,
                                                          RegisterColumn column, double width,
                                                          SyncColumn sync) {
    const auto dragged =
        std::find_if(sharedColumns.begin(), sharedColumns.end(),
                     [column](const SharedColumn& shared) { return shared.column == column; });
    // Not clamped as in the layout: zero or less means that no weight can change anything. The
    // test below is written as !(extra > 0) so that NaN is refused as well.
    const double extra = availableWidth - minimumRegisterColumnsWidth(sync);
    if (dragged == sharedColumns.end() || !(extra > 0) || !std::isfinite(width)) {
        return std::nullopt;
    }
    // Summed through weightOf, so that missing, negative and non-finite weights count here as they
    // do in the layout.
    double others = 0;
    for (const auto& shared : sharedColumns) {
        others += shared.column == column ? 0 : weightOf(weights, shared);
    }
    // Without another weight the column takes the whole spare width whatever positive weight it
    // has, so no weight could give the dragged width.
    if (!(others > 0)) {
        return std::nullopt;
    }
    // The column's share of the spare width is weight / (weight + others).
    const double share = std::clamp(width - dragged->minimum, 0.0, extra * largestDraggedShare);
    // Solves weight / (weight + others) = share / extra for the weight. At width 1026 with the
    // default weights, Payee dragged to 205 has a share of 140 out of 280 and others of 10, so its
    // weight becomes 10 * 140 / 140 = 10. The cap on the share keeps the divisor above zero and
    // the weight at no more than 19 times the others.
    const double weight = std::round(others * share / (extra - share) * 100) / 100;
    ColumnWidthWeights result = weights;
    const auto entry = std::find_if(result.begin(), result.end(), [dragged](const auto& pair) {
        return pair.first == dragged->title;
    });
    // A title with no entry is appended, which leaves the order of the existing entries alone.
    if (entry == result.end()) {
        result.emplace_back(std::string(dragged->title), weight);
    } else {
        entry->second = weight;
    }
    return result;
}

std::array<int, registerColumnCount> wholePixelWidths(const RegisterColumnWidths& widths) {
    std::array<int, registerColumnCount> pixels{};
    double edge = 0;
    long previousRounded = 0;
    const auto exact = widths.inColumnOrder();
    for (std::size_t index = 0; index < exact.size(); ++index) {
        // Rounds the running edge, not the width, so that errors do not add up. Three widths of
        // 10.4 have edges at 10.4, 20.8 and 31.2, rounded to 10, 21 and 31, which gives 10, 11 and
        // 10 pixels; rounding each width alone would lose a pixel.
        edge += exact[index];
        const long rounded = std::lround(edge);
        pixels[index] = static_cast<int>(rounded - previousRounded);
        previousRounded = rounded;
    }
    return pixels;
}
