// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_columns.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using Widths = std::array<double, registerColumnCount>;

// Starts from the default weights and overwrites only the titles named in `changes`, so a case
// lists just what differs from the defaults. The inner loop runs over the whole set and writes
// where an entry's title equals the given one. A title that matches no entry changes nothing and
// raises no failure, so a misspelt title in a case would quietly test the defaults.
ColumnWidthWeights withWeights(std::initializer_list<std::pair<const char*, double>> changes) {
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

// One layout to check. `expected` is filled by position, so its numbers must stay in the order of
// the columns. `name` is only there to mark the failing case.
struct WidthCase {
    const char* name;
    double availableWidth;
    ColumnWidthWeights weights;
    Widths expected; // Date, Check, Payee, Category, Comment, Payment, Deposit, Balance,
                     // Transfer, Clr, Sync
};

// The widths in a window with nothing to spare; they add up to 746, the threshold used throughout
// these tests. Payment, Deposit, Balance, Clr and Sync (94, 94, 104, 48, 48) keep these widths
// however wide the area is. The other six are the ones that grow.
const Widths minimum = {90, 26, 65, 47, 90, 94, 94, 104, 40, 48, 48};

// The register of a 1400 pixel wide window: the account panel and the side padding taken off.
constexpr double registerOfA1400Window = 1400 - 260 - 16;

// A column's width is its minimum plus its weight's part of the spare width. The expected numbers
// imply default weights of 1, 1, 4, 2, 5 and 1 for Date, Check, Payee, Category, Comment and
// Transfer, 14 together. At 1200 the spare width is 1200 - 746 = 454, so Payee gets 65 + 454 * 4 /
// 14 = 194.71. With Comment at -5 the sum is 9 instead of 14, and at 762 Payee gets 65 + 16 * 4 /
// 9 = 72.11. A change to a default weight or a minimum means working these numbers out again.
const WidthCase widthCases[] = {
    {"below the minimum", 700 - 16, defaultColumnWidthWeights(), minimum},
    {"exactly the minimum", 746, defaultColumnWidthWeights(), minimum},
    {"zero width", 0, defaultColumnWidthWeights(), minimum},
    {"wide area with default weights",
     1200,
     defaultColumnWidthWeights(),
     {122.42857142857143, 58.42857142857143, 194.71428571428572, 111.85714285714286,
      252.14285714285714, 94, 94, 104, 72.42857142857143, 48, 48}},
    {"a little extra is shared by weight",
     762,
     defaultColumnWidthWeights(),
     {91.14285714285714, 27.142857142857142, 69.57142857142857, 49.285714285714285,
      95.71428571428571, 94, 94, 104, 41.142857142857146, 48, 48}},
    {"columns of weight 0 stay at their minimum",
     1500,
     withWeights({{"Category", 0}, {"Comment", 0}, {"Transfer", 0}}),
     {215.66666666666669, 151.66666666666669, 567.6666666666667, 47, 90, 94, 94, 104, 40, 48, 48}},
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
     {122.42857142857143, 58.42857142857143, 194.71428571428572, 111.85714285714286,
      252.14285714285714, 94, 94, 104, 72.42857142857143, 48, 48}},
    {"money and box weights play no part",
     1200,
     withWeights({{"Payment", 40}, {"Deposit", 0}, {"Balance", 9}, {"Clr", 7}, {"Sync", 3}}),
     {122.42857142857143, 58.42857142857143, 194.71428571428572, 111.85714285714286,
      252.14285714285714, 94, 94, 104, 72.42857142857143, 48, 48}},
    {"a negative weight takes no share",
     762,
     withWeights({{"Comment", -5}}),
     {91.77777777777777, 27.77777777777778, 72.11111111111111, 50.55555555555556, 90, 94, 94, 104,
      41.77777777777778, 48, 48}},
};

// Compares column by column, so a failure names both the case and the column title. The widths are
// checked to floating-point precision, unrounded; rounding to pixels is a separate step with its
// own test.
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

// Starts at 746 because below that the columns stay at their minimum and overflow the area instead
// of adding up to it. The fractional widths 800.5 and 1333.3 make the rounding to pixels do some
// work.
TEST(RegisterColumnWidths, AddUpToTheAvailableWidthFromTheMinimumOn) {
    for (const double available : {746.0, 747.0, 800.5, 1000.0, 1200.0, 1333.3, 2560.0}) {
        SCOPED_TRACE(available);
        const auto widths = calculateRegisterColumnWidths(available, defaultColumnWidthWeights());
        EXPECT_NEAR(widths.total(), available, 1e-9);
        // Rounding the columns one by one could make the sum drift by several pixels.
        // `wholePixelWidths` has to keep the sum equal to the rounded area, and may move a single
        // column by at most one pixel to get there.
        const auto pixels = wholePixelWidths(widths);
        int pixelTotal = 0;
        for (int column = 0; column < registerColumnCount; ++column) {
            EXPECT_LE(std::abs(pixels[column] - widths.inColumnOrder()[column]), 1.0);
            pixelTotal += pixels[column];
        }
        // `std::lround` rounds halves away from zero, so an area of 800.5 must give pixel widths
        // that add up to 801, and 1333.3 must give 1333.
        EXPECT_EQ(pixelTotal, std::lround(available));
    }
}

// Hiding Sync lowers the minimum by its 48 pixels, from 746 to 698. At 746 those 48 pixels are
// spare: Payee becomes 65 + 48 * 4 / 14 = 78.71, against 65 with Sync shown. At 698 neither layout
// has anything to share, so Payee is equal in both, which is why the comparison below is not a
// strict one.
TEST(RegisterColumnWidths, AHiddenSyncColumnGivesItsWidthToTheOthers) {
    EXPECT_EQ(minimumRegisterColumnsWidth(SyncColumn::shown), 746);
    EXPECT_EQ(minimumRegisterColumnsWidth(SyncColumn::hidden), 698);
    for (const double available : {698.0, 746.0, 1200.0}) {
        SCOPED_TRACE(available);
        const auto shown = calculateRegisterColumnWidths(available, defaultColumnWidthWeights());
        const auto hidden = calculateRegisterColumnWidths(available, defaultColumnWidthWeights(),
                                                          SyncColumn::hidden);
        EXPECT_EQ(hidden.syncWidth, 0);
        // Only the hidden layout is held to the available width. At 698 the layout with Sync shown
        // is still 746 wide.
        EXPECT_NEAR(hidden.total(), available, 1e-9);
        EXPECT_GE(hidden.payeeWidth, shown.payeeWidth);
    }
}

// A drag sets the dragged column's weight so that the next layout puts its edge where it was let
// go, within the two decimals the weight keeps; the others keep their proportions.
TEST(RegisterColumnWidths, ADraggedColumnKeepsTheWidthItWasLeftAt) {
    // `width` is where the drag ended and `laidOut` is what the next layout must give; they differ
    // where the drag is limited. The area is 1124 wide, so 378 is spare with Sync shown. Payee at
    // 260 needs 195 of that against the others' weight of 10: 10 * 195 / 183 = 10.66 after
    // rounding. Laid out again this gives 65 + 378 * 10.66 / 20.66 = 260.04. Dragging Check to
    // 5000 stops at 95% of the spare width, so that the other columns still get something.
    const struct {
        const char* name;
        RegisterColumn column;
        double width;
        SyncColumn sync;
        double laidOut; // the dragged column's width in the next layout
    } cases[] = {
        {"payee wider", RegisterColumn::payee, 260, SyncColumn::shown, 260},
        {"payee narrower", RegisterColumn::payee, 120, SyncColumn::shown, 120},
        {"date, without the Sync column", RegisterColumn::date, 150, SyncColumn::hidden, 150},
        {"not below its minimum", RegisterColumn::comment, 10, SyncColumn::shown, 90},
        {"the others keep a sliver", RegisterColumn::check, 5000, SyncColumn::shown,
         26 + (registerOfA1400Window - 746) * 0.95},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The enumerators stand in column order, so the value of one doubles as the index into
        // `inColumnOrder()`.
        const auto column = static_cast<std::size_t>(testCase.column);
        const auto dragged =
            weightsForDraggedColumn(registerOfA1400Window, defaultColumnWidthWeights(),
                                    testCase.column, testCase.width, testCase.sync);
        ASSERT_TRUE(dragged.has_value());
        // The layouts before and after use the same `sync` value as the drag. A different one
        // would change the spare width, and the dragged edge would land elsewhere.
        const auto before = calculateRegisterColumnWidths(
            registerOfA1400Window, defaultColumnWidthWeights(), testCase.sync);
        const auto after =
            calculateRegisterColumnWidths(registerOfA1400Window, *dragged, testCase.sync);
        // The tolerance of half a pixel covers the rounding of the stored weight. Date dragged to
        // 150 without Sync gets a weight of 2.13 and comes out at 149.97.
        EXPECT_NEAR(after.inColumnOrder()[column], testCase.laidOut, 0.5);
        EXPECT_NEAR(after.total(), registerOfA1400Window, 1e-9);
        // Category and Comment, neither dragged here, keep their ratio.
        if (testCase.column != RegisterColumn::comment) {
            // The ratio is taken after subtracting the minimums 90 and 47, because only the share
            // above the minimum follows the weights. With the default weights it is 5 / 2 = 2.5.
            EXPECT_NEAR((after.commentWidth - 90) / (after.categoryWidth - 47),
                        (before.commentWidth - 90) / (before.categoryWidth - 47), 1e-9);
        }
    }
}

// `std::nullopt` tells the caller to leave the weights as they are. In the last case Payee is the
// only column with a weight, so it takes the whole spare width whatever that weight is, and no
// value could bring it to 300.
TEST(RegisterColumnWidths, ADragChangesNothingWhereItCannot) {
    const struct {
        const char* name;
        double available;
        ColumnWidthWeights weights;
        RegisterColumn column;
    } cases[] = {
        {"no spare width", 746, defaultColumnWidthWeights(), RegisterColumn::payee},
        {"a column of fixed width", registerOfA1400Window, defaultColumnWidthWeights(),
         RegisterColumn::payment},
        {"the Sync column", registerOfA1400Window, defaultColumnWidthWeights(),
         RegisterColumn::sync},
        {"no other column takes a share", registerOfA1400Window,
         withWeights({{"Date", 0}, {"Check", 0}, {"Category", 0}, {"Comment", 0}, {"Transfer", 0}}),
         RegisterColumn::payee},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(
            weightsForDraggedColumn(testCase.available, testCase.weights, testCase.column, 300),
            std::nullopt);
    }
}

// Finds the growing columns by measuring instead of listing them: a column shares if it is wider
// at 1200 than at the minimum of 746. This ties the columns a user may drag to the ones a drag can
// affect. If a column starts or stops taking a share, `isRegisterColumnResizable` has to change
// with it.
TEST(RegisterColumnWidths, TheColumnsThatShareTheSpareWidthAreTheResizableOnes) {
    for (int index = 0; index < registerColumnCount; ++index) {
        const auto column = static_cast<RegisterColumn>(index);
        const bool shares =
            calculateRegisterColumnWidths(1200, defaultColumnWidthWeights())
                .inColumnOrder()[index] >
            calculateRegisterColumnWidths(746, defaultColumnWidthWeights()).inColumnOrder()[index];
        EXPECT_EQ(isRegisterColumnResizable(column), shares) << registerColumnTitles[index];
    }
}

TEST(RegisterColumnWidths, ContentOfANarrowAreaIsTheMinimumPlusItsPadding) {
    // An area of 684 is too narrow, so the columns stay at 746 and the content is wider than the
    // window. The expected 762 leaves 16 for both sides, the same amount the other tests take off
    // a window's width for padding.
    const auto widths = calculateRegisterColumnWidths(700 - 16, defaultColumnWidthWeights());
    EXPECT_EQ(widths.total() + 2 * registerSidePadding, 762);
}

TEST(RegisterColumnWidths, AWideWindowGivesThePayeeRoom) {
    // At 1124 Payee gets 65 + 378 * 4 / 14 = 173 and Comment 90 + 378 * 5 / 14 = 225, so the
    // second bound is 157.5. New default weights may shift these numbers as long as both bounds
    // hold.
    const auto widths =
        calculateRegisterColumnWidths(registerOfA1400Window, defaultColumnWidthWeights());
    EXPECT_GE(widths.payeeWidth, 160);
    EXPECT_GE(widths.payeeWidth, widths.commentWidth * 0.7);
}

// Every weight the settings offer changes its column at every width with room to share: a
// heavier column is wider, the others give the room.
TEST(RegisterColumnWidths, EveryWeightMattersWhereverThereIsRoomToShare) {
    // 800 is the tightest area here, with only 54 pixels to share. Steps between high weights move
    // a column least: Date going from 7 to 8 against the others' 13 grows from 108.9 to 110.57.
    // That is still well above the half pixel asked for below.
    for (const double available : {800.0, registerOfA1400Window, 2400.0}) {
        for (const char* title : {"Date", "Check", "Payee", "Category", "Comment", "Transfer"}) {
            SCOPED_TRACE(std::to_string(available) + " " + title);
            // Turns the title into a column index. A title missing from `registerColumnTitles`
            // would give the index one past the last column, so the titles above must match that
            // list exactly.
            const auto column = static_cast<std::size_t>(
                std::find(registerColumnTitles.begin(), registerColumnTitles.end(), title) -
                registerColumnTitles.begin());
            for (int weight = 1; weight < 8; ++weight) {
                const auto lighter =
                    calculateRegisterColumnWidths(available, withWeights({{title, weight}}));
                const auto heavier =
                    calculateRegisterColumnWidths(available, withWeights({{title, weight + 1}}));
                EXPECT_GT(heavier.inColumnOrder()[column], lighter.inColumnOrder()[column] + 0.5)
                    << "weight " << weight;
                EXPECT_NEAR(heavier.total(), available, 1e-9);
            }
        }
    }
}

struct ColumnTraitCase {
    RegisterColumn column;
    ColumnAlignment alignment;
    bool hoverText;
};

// Has one row for each column. A new column needs a row here as well, since the loop only visits
// the rows listed and would not notice one left out. Hover text belongs to the left-aligned
// columns except Date.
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
