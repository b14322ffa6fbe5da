// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_row_actions.h"

#include <gtest/gtest.h>

namespace {

// Builds the row both tests start from; just the cleared mark varies. category, comment and
// checknumber stay unset, and the payload test relies on that: it expects null for comment and
// checknumber until it fills them in.
RegisterTransaction rowWithMark(std::optional<std::string> clr) {
    RegisterTransaction row;
    row.id = "t-1";
    row.transactionDate = "2024-03-01";
    row.payee = "Grocer";
    row.amount = -1250;
    row.clr = std::move(clr);
    return row;
}

struct ToggleCase {
    std::optional<std::string> clr;
    std::optional<std::string> expected;
};

TEST(RegisterRowActions, ToggledClearedMark) {
    // The whole text has to be a single C, in either case, to count as marked and toggle to
    // nullopt. "CC" starts with a C but still toggles to "C", as do "x", the empty text and a
    // missing mark.
    const ToggleCase cases[] = {
        {"C", std::nullopt}, {"c", std::nullopt}, {std::nullopt, "C"},
        {"", "C"},           {"x", "C"},          {"CC", "C"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.clr.value_or("<none>"));
        EXPECT_EQ(toggledClearedMark(rowWithMark(row.clr)), row.expected);
    }
}

// The cleared mark and the edit queue the same full payload of the row.
TEST(RegisterRowActions, UpdatePayloadKeepsItsKeyOrder) {
    auto row = rowWithMark("C");
    row.category = "Food";
    // The dump is compared as text, so the order of the keys matters as much as their values.
    // Unset optionals must appear as null, not be left out.
    EXPECT_EQ(transactionUpdatePayload(row).dump(),
              R"({"id":"t-1","transaction_date":"2024-03-01","payee":"Grocer","amount":-1250,)"
              R"("category":"Food","comment":null,"clr":"C","checknumber":null})");
    row.checknumber = "101";
    row.comment = "weekly";
    row.clr = std::nullopt;
    EXPECT_EQ(transactionUpdatePayload(row).dump(),
              R"({"id":"t-1","transaction_date":"2024-03-01","payee":"Grocer","amount":-1250,)"
              R"("category":"Food","comment":"weekly","clr":null,"checknumber":"101"})");
    EXPECT_EQ(deletedTransactionPayload("t-9").dump(), R"({"id":"t-9"})");
}

} // namespace
