// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <array>
#include <optional>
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
// they are read and saved. A weight need not be whole: a column dragged to a width keeps the
// weight that gives it that width.
using ColumnWidthWeights = std::vector<std::pair<std::string, double>>;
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

// Whether the register shows its Sync column (it does once sync is set up).
enum class SyncColumn { shown, hidden };

// The columns' smallest widths added up: 746, or 698 without the Sync column.
double minimumRegisterColumnsWidth(SyncColumn sync);

// Every column starts at its minimum; the width left over above the minimums is shared out over
// Date, Check, Payee, Category, Comment and Transfer by weight, with no upper limit, so that
// every weight matters at every width with room to share. A hidden Sync column takes no width.
// With positive weights the widths add up to availableWidth whenever it is the minimum total
// (746, or 698 without the Sync column) or more.
RegisterColumnWidths calculateRegisterColumnWidths(double availableWidth,
                                                   const ColumnWidthWeights& weights,
                                                   SyncColumn sync = SyncColumn::shown);

// Whether dragging the column's edge changes its width: the columns that share the spare width.
bool isRegisterColumnResizable(RegisterColumn column);

// The weights after the user dragged `column` to `width` at this available width: the column's
// weight becomes the one that lays it out at that width (no narrower than its minimum, and
// always leaving the others a sliver of the spare width), the other weights stay, so the other
// columns make the room in proportion. Weights are kept to two decimals. None when a drag cannot
// change the layout: no spare width, a column that takes no share, or no other column with a
// weight.
std::optional<ColumnWidthWeights> weightsForDraggedColumn(double availableWidth,
                                                          const ColumnWidthWeights& weights,
                                                          RegisterColumn column, double width,
                                                          SyncColumn sync = SyncColumn::shown);

// Whole-pixel widths for a view that cannot draw fractions: each column edge is rounded, so the
// pixels add up to the rounded total and no column drifts by more than one pixel.
std::array<int, registerColumnCount> wholePixelWidths(const RegisterColumnWidths& widths);
