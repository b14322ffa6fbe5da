// SPDX-License-Identifier: GPL-3.0-or-later
// Shaping the register: where it opens, column widths dragged on the header and kept, the quick
// filter with the total of the rows it shows, and the sync parts that wait for sync to be set up.

#include "main_screen_fixture.h"
#include "ui/register_table_model.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

class RegisterShapeTest : public MainScreenTest {
protected:
    QHeaderView* header() const { return registerTable()->horizontalHeader(); }
    static int sectionOf(RegisterColumn column) { return RegisterTableModel::sectionOf(column); }
    int columnWidth(RegisterColumn column) const {
        return header()->sectionSize(sectionOf(column));
    }

    // Presses on the right edge of the column's title, moves by `distance` and lets go, as a
    // mouse does.
    void dragRightEdge(RegisterColumn column, int distance) {
        QWidget* titles = header()->viewport();
        const int section = sectionOf(column);
        const int edge =
            header()->sectionViewportPosition(section) + header()->sectionSize(section);
        const QPoint pressed(edge - 1, header()->height() / 2);
        const QPoint released = pressed + QPoint(distance, 0);
        const auto send = [titles](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            QMouseEvent event(type, at, titles->mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(titles, &event);
        };
        send(QEvent::MouseButtonPress, pressed, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            send(QEvent::MouseMove, pressed + QPoint(distance * step / 4, 0), Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, released, Qt::NoButton);
        // The widths are stored on the store thread.
        waitForStoreThreads();
        letEventsRun();
    }

    QLineEdit* quickFilter() const { return find<QLineEdit>("quickFilterField"); }
    void typeQuickFilter(const QString& text) {
        QLineEdit* field = quickFilter();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, text);
        }
    }
    // Waits until the register lists this many rows.
    bool waitForRowCount(int count) {
        const bool shown = QTest::qWaitFor([&] { return registerRowCount() == count; }, 5000);
        waitForStoreWork();
        return shown;
    }
};

// A register of `rows` rows of one day, in the order of their ids.
void addLongRegister(const std::string& accountId, int rows) {
    auto& db = LocalDbService::database();
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO transactions (id, accountid, transaction_date, payee, "
                             "amount, balance, created_at, is_deleted, issync) "
                             "VALUES (?, ?, '2024-01-01', 'Shop', -1, ?, ?, 0, 1)");
    for (int row = 0; row < rows; ++row) {
        insert.bind(1, accountId + std::to_string(row));
        insert.bind(2, accountId);
        insert.bind(3, -(row + 1));
        insert.bind(4, std::to_string(1000000 + row));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

TEST_F(RegisterShapeTest, AtStartUpTheFirstRegisterOpensAtItsNewestRows) {
    addAccount("long", "Long register");
    addLongRegister("long", 1000);
    openWindow();

    EXPECT_EQ(labelText("accountNameLabel"), "Long register");
    ASSERT_EQ(registerRowCount(), 1000);
    EXPECT_EQ(cellText(999, RegisterColumn::balance), "-$10.00");
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return maximumScrollOffset() > 0 && scrollOffset() == maximumScrollOffset();
    })) << "the register opens at its start";
}

// A dragged column keeps the width it was left at, in this run and the next, and the settings'
// slider of its column is where the drag put it.
TEST_F(RegisterShapeTest, ADraggedColumnKeepsItsWidthAcrossRuns) {
    addAccount("chk", "Checking");
    addRegisterRow({.id = "r1", .accountId = "chk", .payee = "A payee with a long name"});
    openWindow();
    const int payeeBefore = columnWidth(RegisterColumn::payee);
    const int totalBefore = header()->length();

    dragRightEdge(RegisterColumn::payee, 90);
    const int payeeAfter = columnWidth(RegisterColumn::payee);
    EXPECT_NEAR(payeeAfter, payeeBefore + 90, 2);
    EXPECT_EQ(header()->length(), totalBefore) << "the other columns make the room";
    ASSERT_TRUE(LocalDbService::getAppState("column_width_Payee").has_value());

    window.reset();
    openWindow();
    EXPECT_NEAR(columnWidth(RegisterColumn::payee), payeeAfter, 1);

    // Narrower again: the column follows, down to its smallest.
    dragRightEdge(RegisterColumn::payee, -60);
    EXPECT_NEAR(columnWidth(RegisterColumn::payee), payeeAfter - 60, 2);
    dragRightEdge(RegisterColumn::payee, -400);
    EXPECT_EQ(columnWidth(RegisterColumn::payee), 65);
}

TEST_F(RegisterShapeTest, TheQuickFilterNarrowsTheRegisterAsYouTypeAndTotalsWhatItShows) {
    addAccount("chk", "Checking");
    addAccount("sav", "Savings");
    const RowSpec rows[] = {
        {.id = "g1", .accountId = "chk", .date = "2024-01-02", .payee = "Grocer", .amount = -1250},
        {.id = "f1", .accountId = "chk", .date = "2024-01-03", .payee = "Fuel", .amount = -4000},
        {.id = "g2",
         .accountId = "chk",
         .date = "2024-01-04",
         .payee = "Market",
         .category = "Groceries",
         .amount = -1750},
        {.id = "p1", .accountId = "chk", .date = "2024-01-05", .payee = "Pay", .amount = 90000},
        {.id = "m1",
         .accountId = "chk",
         .date = "2024-01-06",
         .payee = "Refund",
         .amount = 500,
         .comment = "returned groceries"},
    };
    for (const auto& row : rows) {
        addRegisterRow(row);
    }
    openWindow();
    ASSERT_EQ(registerRowCount(), 5);
    ASSERT_NE(quickFilter(), nullptr);
    EXPECT_TRUE(quickFilter()->isVisible());

    // Payee, category and memo alike, letter case aside.
    typeQuickFilter(QStringLiteral("GRO"));
    ASSERT_TRUE(waitForRowCount(3));
    EXPECT_EQ(cellText(0, RegisterColumn::payee), "Grocer");
    EXPECT_EQ(cellText(1, RegisterColumn::payee), "Market");
    EXPECT_EQ(cellText(2, RegisterColumn::payee), "Refund");
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 3 matching transactions, total -$25.00");
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current (1)");

    typeQuickFilter(QStringLiteral("fuel"));
    ASSERT_TRUE(waitForRowCount(1));
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 1 matching transaction, total -$40.00");

    typeQuickFilter(QStringLiteral("nothing like it"));
    ASSERT_TRUE(waitForRowCount(0));
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 0 matching transactions, total $0.00");

    // Emptied, the whole register is back.
    typeQuickFilter(QString());
    ASSERT_TRUE(waitForRowCount(5));
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current");

    // A filter belongs to its account: another account starts with an empty box.
    typeQuickFilter(QStringLiteral("pay"));
    ASSERT_TRUE(waitForRowCount(1));
    clickAccountTile(1);
    letEventsRun();
    EXPECT_EQ(labelText("accountNameLabel"), "Savings");
    EXPECT_EQ(quickFilter()->text().toStdString(), "");
}

// Without an owner there is nothing to sync with: no Sync column, no Sync button.
TEST_F(RegisterShapeTest, TheSyncColumnAndButtonWaitForSyncToBeSetUp) {
    struct Case {
        const char* name;
        bool ownerConfigured;
    };
    const Case cases[] = {{"no owner", false}, {"an owner", true}};
    for (const auto& [name, ownerConfigured] : cases) {
        SCOPED_TRACE(name);
        resetDatabase();
        addAccount("chk", "Checking");
        addRegisterRow({.id = "r1", .accountId = "chk"});
        if (ownerConfigured) {
            LocalDbService::setAppState("account_owner_uuid", "owner-uuid");
            LocalDbService::setAppState("user_password", "secret");
        }
        openWindow();
        EXPECT_EQ(toolbarButton("syncButton")->isVisible(), ownerConfigured);
        EXPECT_EQ(header()->isSectionHidden(sectionOf(RegisterColumn::sync)), !ownerConfigured);
        // The columns still fill the register's width.
        EXPECT_EQ(header()->length(), registerTable()->viewport()->width());
        window.reset();
    }
}

} // namespace
