// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The eleven register columns, in display order.
enum class RegisterColumn {
    date,
    check,
    payee,
    category,
    comment,
    payment,
    deposit,
    balance,
    transfer,
    clr,
    sync
};
inline constexpr int registerColumnCount = 11;
inline constexpr std::array<std::string_view, registerColumnCount> registerColumnTitles = {
    "Date",    "Check",   "Payee",    "Category", "Comment", "Payment",
    "Deposit", "Balance", "Transfer", "Clr",      "Sync"};

enum class ColumnAlignment { left, right, centre };
// Money columns are right-aligned, the two check-box columns centred, the rest left.
ColumnAlignment registerColumnAlignment(RegisterColumn column);
// Columns whose cells show their whole text as hover text.
bool registerColumnHasHoverText(RegisterColumn column);

// Rows and the header keep this much free space at the left and at the right.
inline constexpr double registerSidePadding = 8;
inline constexpr int registerRowHeight = 36;

// Weights by which spare register width is shared out, by column title, in the order in which
// they are read and saved.
using ColumnWidthWeights = std::vector<std::pair<std::string, int>>;
ColumnWidthWeights defaultColumnWidthWeights();

struct RegisterColumnWidths {
    double dateWidth = 0;
    double checkWidth = 0;
    double payeeWidth = 0;
    double categoryWidth = 0;
    double commentWidth = 0;
    double paymentWidth = 0;
    double depositWidth = 0;
    double balanceWidth = 0;
    double transferWidth = 0;
    double clrWidth = 0;
    double syncWidth = 0;

    std::array<double, registerColumnCount> inColumnOrder() const;
    double total() const;
};

// Shares the width left over above the columns' minimums out by weight. Date, Check and Payee
// have upper limits; what they cannot take goes to Category, Comment and Transfer. With positive
// weights the widths add up to availableWidth whenever it is 746 or more.
RegisterColumnWidths calculateRegisterColumnWidths(double availableWidth,
                                                   const ColumnWidthWeights& weights);

// Whole-pixel widths for a view that cannot draw fractions: each column edge is rounded, so the
// pixels add up to the rounded total and no column drifts by more than one pixel.
std::array<int, registerColumnCount> wholePixelWidths(const RegisterColumnWidths& widths);
