// SPDX-License-Identifier: GPL-3.0-or-later
// What the header strip says between sync runs: an error once until something changes, and the
// changes another computer's newer ones replaced until the user looked at them.

#include "services/sync/sync_notices.h"

#include <gtest/gtest.h>

namespace {

using Kind = SyncNotices::Notice::Kind;

// Reduces the current notice to its text if it is an error. No notice and a superseded notice both
// give nullopt, so this helper cannot tell those two apart.
std::optional<std::string> shownError(const SyncNotices& notices) {
    const auto notice = notices.shown();
    return notice && notice->kind == Kind::error ? std::optional(notice->text) : std::nullopt;
}

// One SyncNotices object lives through every step, so each expected text depends on the rows
// before it. Moving or removing a row changes what the later ones must show.
TEST(SyncNoticesTest, AnErrorIsShownOnceUntilASuccessOrAnotherError) {
    // The expected texts have "Sync failed: " where this one has "Exception: ", while the refused
    // text has no such prefix and appears whole.
    const std::string down = "Exception: Pending changes could not be uploaded.";
    const std::string refused = "Connection refused";
    struct Step {
        const char* what;
        std::optional<std::string> runError;
        bool dismissAfter;
        std::optional<std::string> shown; // before a dismissal
    };
    // Once dismissed, the down error stays hidden through two more identical failures. The success
    // then makes the same text count as new, so the last row shows it again.
    const std::vector<Step> steps = {
        {"first failure", down, true, "Sync failed: Pending changes could not be uploaded."},
        {"the same failure minutes later", down, false, std::nullopt},
        {"and again", down, false, std::nullopt},
        {"another failure", refused, false, "Sync failed: Connection refused"},
        {"a repeat not dismissed stays", refused, true, "Sync failed: Connection refused"},
        {"a success", std::nullopt, false, std::nullopt},
        {"the first failure after it", down, false,
         "Sync failed: Pending changes could not be uploaded."},
    };
    SyncNotices notices;
    for (const auto& step : steps) {
        // The empty row list means there is no superseded notice to fall back on, so after a
        // dismissal shown() must be empty.
        notices.runEnded(step.runError, {});
        EXPECT_EQ(shownError(notices), step.shown) << step.what;
        if (step.dismissAfter) {
            notices.dismissError();
            EXPECT_EQ(notices.shown(), std::nullopt) << step.what;
        }
    }
}

TEST(SyncNoticesTest, ReplacedChangesStayUntilSeenOrReplacedByTheNextOnes) {
    const std::vector<SupersededRow> first = {{.transactionId = "t-1", .fields = {"payee"}},
                                              {.transactionId = "t-2", .fields = {"amount"}}};
    const std::vector<SupersededRow> second = {{.transactionId = "t-3", .fields = {"clr"}}};
    SyncNotices notices;
    notices.runEnded(std::nullopt, first);
    // Stops the test if there is no notice, because the next lines dereference the optional.
    ASSERT_TRUE(notices.shown());
    EXPECT_EQ(notices.shown()->kind, Kind::superseded);
    EXPECT_EQ(notices.shown()->text,
              "2 of your changes were replaced by newer ones from another computer");

    // A quiet run minutes later does not take the list away unseen.
    notices.runEnded(std::nullopt, {});
    EXPECT_EQ(notices.supersededRows(), first);
    // An error goes first; dismissed, the list is there again.
    notices.runEnded("Connection refused", {});
    EXPECT_EQ(notices.shown()->kind, Kind::error);
    notices.dismissError();
    EXPECT_EQ(notices.shown()->kind, Kind::superseded);

    // A non-empty list replaces the unseen one instead of adding to it: the count goes from 2 to
    // 1, not to 3.
    notices.runEnded(std::nullopt, second);
    EXPECT_EQ(notices.supersededRows(), second);
    EXPECT_EQ(notices.shown()->text,
              "1 of your changes was replaced by a newer one from another computer");
    notices.supersededSeen();
    EXPECT_EQ(notices.shown(), std::nullopt);
}

TEST(SyncNoticesTest, BatchesOfARunCollectOneEntryPerRow) {
    std::vector<SupersededRow> run;
    // A row without fields, t-2, gets no entry, and the doubled amount of t-3 is kept once.
    collectSupersededRows(run, {{.transactionId = "t-1", .fields = {"payee"}},
                                {.transactionId = "t-2", .fields = {}},
                                {.transactionId = "t-3", .fields = {"amount", "amount"}}});
    // The second batch merges into the existing t-1 entry: payee is already there and amount goes
    // behind it. The entry keeps its place before t-3, and the vector comparison checks both
    // orders.
    collectSupersededRows(run, {{.transactionId = "t-1", .fields = {"amount", "payee"}}});
    EXPECT_EQ(run,
              (std::vector<SupersededRow>{{.transactionId = "t-1", .fields = {"payee", "amount"}},
                                          {.transactionId = "t-3", .fields = {"amount"}}}));
}

TEST(SyncNoticesTest, FieldsAreNamedAsTheRegisterNamesThem) {
    EXPECT_EQ(supersededFieldsText({"transaction_date", "payee", "amount", "clr", "is_deleted",
                                    "checknumber", "category", "comment"}),
              "Date, Payee, Amount, Cleared, Deleted, Check, Category, Comment");
    // A field without a label of its own, here colour, comes out unchanged instead of being
    // dropped.
    EXPECT_EQ(supersededFieldsText({"accountid", "transfer_accountid", "colour"}),
              "Account, Transfer, colour");
}

} // namespace
