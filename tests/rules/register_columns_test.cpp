// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_columns.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using Widths = std::array<double, registerColumnCount>;

ColumnWidthWeights withWeights(std::initializer_list<std::pair<const char*, int>> changes) {
    auto weights = defaultColumnWidthWeights();
    for (const auto& [title, value] : changes) {
        for (auto& [entry, weight] : weights) {
            if (entry == title) {
                weight = value;
            }
        }
    }
    return weights;
}

struct WidthCase {
    const char* name;
    double availableWidth;
    ColumnWidthWeights weights;
    Widths expected; // Date, Check, Payee, Category, Comment, Payment, Deposit, Balance,
                     // Transfer, Clr, Sync
};

const Widths minimum = {90, 26, 65, 47, 90, 94, 94, 104, 40, 48, 48};

const WidthCase widthCases[] = {
    {"below the minimum", 700 - 16, defaultColumnWidthWeights(), minimum},
    {"exactly the minimum", 746, defaultColumnWidthWeights(), minimum},
    {"zero width", 0, defaultColumnWidthWeights(), minimum},
    {"wide area with default weights",
     1200,
     defaultColumnWidthWeights(),
     {108, 54.375, 120, 135.15625, 310.390625, 94, 94, 104, 84.078125, 48, 48}},
    {"a little extra: nothing reaches a limit",
     762,
     defaultColumnWidthWeights(),
     {93, 27, 69, 49, 95, 94, 94, 104, 41, 48, 48}},
    {"open columns weigh nothing",
     1500,
     withWeights({{"Category", 0}, {"Comment", 0}, {"Transfer", 0}}),
     {108, 68, 120, 47, 90, 94, 94, 104, 40, 48, 48}},
    {"every weight zero", 1500,
     withWeights({{"Date", 0},
                  {"Check", 0},
                  {"Payee", 0},
                  {"Category", 0},
                  {"Comment", 0},
                  {"Transfer", 0}}),
     minimum},
    {"missing weights count as their defaults",
     1200,
     ColumnWidthWeights{},
     {108, 54.375, 120, 135.15625, 310.390625, 94, 94, 104, 84.078125, 48, 48}},
    {"money and box weights play no part",
     1200,
     withWeights({{"Payment", 40}, {"Deposit", 0}, {"Balance", 9}, {"Clr", 7}, {"Sync", 3}}),
     {108, 54.375, 120, 135.15625, 310.390625, 94, 94, 104, 84.078125, 48, 48}},
    {"a negative weight takes no share",
     762,
     withWeights({{"Comment", -5}}),
     {94.36363636363636, 27.454545454545453, 70.81818181818181, 49.909090909090907, 90, 94, 94, 104,
      41.454545454545453, 48, 48}},
};

TEST(RegisterColumnWidths, FollowsEveryCaseOfTheTable) {
    for (const auto& row : widthCases) {
        SCOPED_TRACE(row.name);
        const auto widths =
            calculateRegisterColumnWidths(row.availableWidth, row.weights).inColumnOrder();
        for (int column = 0; column < registerColumnCount; ++column) {
            EXPECT_DOUBLE_EQ(widths[column], row.expected[column]) << registerColumnTitles[column];
        }
    }
}

TEST(RegisterColumnWidths, AddUpToTheAvailableWidthFromTheMinimumOn) {
    for (const double available : {746.0, 747.0, 800.5, 1000.0, 1200.0, 1333.3, 2560.0}) {
        SCOPED_TRACE(available);
        const auto widths = calculateRegisterColumnWidths(available, defaultColumnWidthWeights());
        EXPECT_NEAR(widths.total(), available, 1e-9);
        const auto pixels = wholePixelWidths(widths);
        int pixelTotal = 0;
        for (int column = 0; column < registerColumnCount; ++column) {
            EXPECT_LE(std::abs(pixels[column] - widths.inColumnOrder()[column]), 1.0);
            pixelTotal += pixels[column];
        }
        EXPECT_EQ(pixelTotal, std::lround(available));
    }
}

TEST(RegisterColumnWidths, ContentOfANarrowAreaIsTheMinimumPlusItsPadding) {
    const auto widths = calculateRegisterColumnWidths(700 - 16, defaultColumnWidthWeights());
    EXPECT_EQ(widths.total() + 2 * registerSidePadding, 762);
}

struct ColumnTraitCase {
    RegisterColumn column;
    ColumnAlignment alignment;
    bool hoverText;
};

TEST(RegisterColumns, AlignmentAndHoverTextByColumn) {
    const ColumnTraitCase cases[] = {
        {RegisterColumn::date, ColumnAlignment::left, false},
        {RegisterColumn::check, ColumnAlignment::left, true},
        {RegisterColumn::payee, ColumnAlignment::left, true},
        {RegisterColumn::category, ColumnAlignment::left, true},
        {RegisterColumn::comment, ColumnAlignment::left, true},
        {RegisterColumn::payment, ColumnAlignment::right, false},
        {RegisterColumn::deposit, ColumnAlignment::right, false},
        {RegisterColumn::balance, ColumnAlignment::right, false},
        {RegisterColumn::transfer, ColumnAlignment::left, true},
        {RegisterColumn::clr, ColumnAlignment::centre, false},
        {RegisterColumn::sync, ColumnAlignment::centre, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(registerColumnTitles[static_cast<int>(row.column)]);
        EXPECT_EQ(registerColumnAlignment(row.column), row.alignment);
        EXPECT_EQ(registerColumnHasHoverText(row.column), row.hoverText);
    }
}

} // namespace
