// SPDX-License-Identifier: GPL-3.0-or-later
// The category the preview offers for a row without one: the one the payee's earlier rows were
// given most, over every account, whatever way the payee is written.

#include "import/payee_categories.h"

#include "import/import_preview.h"
#include "store_fixture.h"

#include <memory>

namespace {

// Category suggestions are tested in three stages: picking one category per payee from counts,
// matching that result against imported rows, and the whole path from stored transactions to the
// preview. The first two tests use counts and history written by hand; the last stores rows,
// counts them and hands the result to previewImport. Keys of a PayeeCategories are payees in their
// normalised form, such as "acme inc" for "ACME, Inc.", so history written by hand must use that
// form too. rowOf fixes the date and amount, so rows differ in payee and category alone.
ImportedRow rowOf(std::optional<std::string> payee, std::optional<std::string> category = {}) {
    ImportedRow row;
    row.date = "2024-05-01";
    row.amountCents = -100;
    row.payee = std::move(payee);
    row.category = std::move(category);
    return row;
}

TEST(PayeeCategoriesTest, TheMostFrequentCategoryOfEachPayeeIsOffered) {
    struct Case {
        const char* name;
        std::vector<PayeeCategoryCount> counts;
        PayeeCategories offered;
    };
    // In the second case the three spellings share one key, so Tools has 2 + 2 = 4 and beats
    // Office with 3; counted per spelling, Office would have the largest single count. In the
    // fourth, the two forms of Lunch make 2 against 1 for Coffee.
    const std::vector<Case> cases = {
        {"the larger count wins",
         {{"Grocer", "Food", 3}, {"Grocer", "Household", 5}},
         {{"grocer", "Household"}}},
        {"ways of writing the payee add up",
         {{"ACME, Inc.", "Tools", 2}, {"acme inc", "Tools", 2}, {"Acme Inc", "Office", 3}},
         {{"acme inc", "Tools"}}},
        {"equal counts give the first in alphabetical order, whatever the order read",
         {{"Cafe", "Treats", 2}, {"Cafe", "Lunch", 2}},
         {{"cafe", "Lunch"}}},
        {"categories are compared without surrounding blanks",
         {{"Cafe", " Lunch ", 1}, {"Cafe", "Lunch", 1}, {"Cafe", "Coffee", 1}},
         {{"cafe", "Lunch"}}},
        {"a blank payee or category offers nothing", {{"  ", "Food", 4}, {"Shop", " ", 4}}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mostFrequentCategories(c.counts), c.offered) << c.name;
    }
}

TEST(PayeeCategoriesTest, OnlyRowsWithoutACategoryGetAnOffer) {
    const PayeeCategories history = {{"grocer", "Food"}};
    const std::vector<ImportedRow> rows = {rowOf("GROCER"), rowOf("Grocer", "Gifts"),
                                           rowOf("Grocer", "  "), rowOf("Bakery"),
                                           rowOf(std::nullopt)};
    // The result has one entry per row, in row order. A category of blanks counts as none, so the
    // third row gets an offer; "Bakery" has no history and the last row has no payee to look up.
    EXPECT_EQ(suggestedCategories(rows, history),
              (std::vector<std::optional<std::string>>{"Food", std::nullopt, "Food", std::nullopt,
                                                       std::nullopt}));
}

class PayeeHistoryTest : public StoreTest {
protected:
    void addCategorised(const std::string& id, const std::string& accountId,
                        const std::string& payee, const std::string& category) {
        addRow(id, accountId, "2024-04-01", -100, "2024-04-01T10:00:00.000");
        exec("UPDATE transactions SET payee = '" + payee + "', category = '" + category +
             "' WHERE id = '" + id + "'");
    }
};

TEST_F(PayeeHistoryTest, ThePreviewOffersWhatTheRowsOfEveryAccountSay) {
    addAccount("chk", "Checking");
    addAccount("card", "Card");
    addCategorised("a", "chk", "Grocer", "Food");
    addCategorised("b", "card", "grocer", "Food");
    addCategorised("c", "chk", "Grocer", "Household");
    addCategorised("d", "chk", "Grocer", "Household");
    // Over both accounts and both spellings this makes three rows for Household against two for
    // Food.
    addCategorised("e", "card", "Grocer", "Household");
    // A deleted row counts for nothing.
    addCategorised("f", "chk", "Bakery", "Bread");
    // This was the one stored Bakery row, so the Bakery row below must get no offer.
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'f'");

    auto file = std::make_shared<ImportedFile>();
    file->accounts.push_back({.number = {},
                              .name = {},
                              .typeHint = {},
                              .rows = {rowOf("GROCER"), rowOf("Bakery"), rowOf("Grocer", "Gift")}});
    const ImportPreview preview = previewImport(file, 0, std::string("chk"),
                                                mostFrequentCategories(readPayeeCategoryCounts()));
    EXPECT_EQ(preview.suggestedCategories,
              (std::vector<std::optional<std::string>>{"Household", std::nullopt, std::nullopt}));
}

} // namespace
