// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_screen_fixture.h"
#include "rules/register_colors.h"
#include "services/store/local_db_service.h"
#include "ui/register_table_model.h"
#include "ui/transaction_form.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the open main window's register page and checks the texts, colours, buttons and rows a
// user would see. The tests write accounts, rows and app state into the local database first and
// only then call openWindow, because the window fills itself from what is stored. After that they
// click, press keys or hand filters to the register controller, and read the result back from the
// widgets and the table's model. Filters are answered through store work, so waitForStoreWork has
// to come between applying one and checking it.
class RegisterPageTest : public MainScreenTest {};

// Names typed by the user or sent by the server are text, never markup: "<b>" stays on screen
// as typed instead of turning the rest bold or hiding it.
TEST_F(RegisterPageTest, UserAndServerTextsAreNeverReadAsMarkup) {
    LocalDbService::setAppState("user_id", "<b>bob</b>");
    addAccount("acc", "<i>Savings</i>");
    openWindow();
    for (const char* label : {"currentUserLabel", "accountNameLabel"}) {
        SCOPED_TRACE(label);
        // QLabel starts out as Qt::AutoText, which guesses markup from the content. Its text()
        // gives back the string as set in either format, so the texts compared below could not
        // tell the two apart.
        EXPECT_EQ(find<QLabel>(label)->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(labelText("currentUserLabel"), "Current User: <b>bob</b>");
    EXPECT_EQ(labelText("accountNameLabel"), "<i>Savings</i>");
}

TEST_F(RegisterPageTest, FreshDatabaseShowsAnEmptyPage) {
    MainScreen& screen = openWindow();

    EXPECT_EQ(screen.windowTitle().toStdString(), "Korrowin");
    EXPECT_EQ(labelText("titleLabel"), "Korrowin");
    EXPECT_EQ(labelText("currentUserLabel"), "Current User: Not Defined");
    EXPECT_TRUE(isShown("accountsHeading"));
    EXPECT_EQ(labelText("accountsHeading"), "Accounts");
    EXPECT_TRUE(accountTileNames().empty());
    EXPECT_EQ(labelText("accountNameLabel"), "No Account Selected");
    // Without an account the balance is blank. An account whose balance is zero shows "$0.00"
    // instead, as BalancesAndTheirColours checks.
    EXPECT_EQ(labelText("balanceLabel"), "");
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_TRUE(isShown("registerPlaceholder"));
    EXPECT_EQ(labelText("registerPlaceholder"),
              "No accounts yet.\nAdd an account or import a bank file to begin.");
    EXPECT_TRUE(registerTable()->horizontalHeader()->isVisible());

    struct ButtonState {
        const char* name;
        const char* text;
        bool enabled;
    };
    const ButtonState buttons[] = {
        {"newButton", "New", true},         {"editButton", "Edit", false},
        {"deleteButton", "Delete", false},  {"currentSearchButton", "Current", false},
        {"allSearchButton", "All", true},   {"settingsButton", "Settings", true},
        {"reportsButton", "Reports", true}, {"printButton", "Print...", false},
    };
    for (const auto& expected : buttons) {
        SCOPED_TRACE(expected.name);
        const auto* button = toolbarButton(expected.name);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text().toStdString(), expected.text);
        EXPECT_EQ(button->isEnabled(), expected.enabled);
    }
    EXPECT_FALSE(toolbarButton("syncButton")->isVisible()) << "no sync without an owner";
}

// Every toolbar button is on screen whatever the window's width: at the narrowest it can be
// with its icon and its label as tooltip, in a wide window with its whole label (also a filter's
// count in the search button's label). The narrowest window still takes the narrow form of the
// transaction dialog.
TEST_F(RegisterPageTest, EveryToolbarButtonIsOnScreenWithItsLabelWhenThereIsRoom) {
    addAccount("a", "Checking");
    // With an owner, so that the Sync button takes its room too.
    LocalDbService::setAppState("account_owner_uuid", "owner-uuid");
    LocalDbService::setAppState("user_password", "secret");
    MainScreen& screen = openWindow();
    // Each field that is set counts as one: five texts, two dates, four amount bounds and the
    // cleared status make the 12 in the label.
    window->registerController().applyRegisterFilter(
        TransactionSearchCriteria{.payeeText = "a",
                                  .categoryText = "b",
                                  .commentText = "c",
                                  .checkNumberText = "d",
                                  .transferText = "e",
                                  .dateFrom = "2024-01-01",
                                  .dateTo = "2024-12-31",
                                  .minPaymentCents = 1,
                                  .maxPaymentCents = 2,
                                  .minDepositCents = 1,
                                  .maxDepositCents = 2,
                                  .clearedStatus = "cleared"});
    waitForStoreWork();
    ASSERT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current (12)");

    struct Case {
        const char* name;
        int width; // 0: the narrowest the window can be
        Qt::ToolButtonStyle style;
    };
    const Case cases[] = {
        {"narrowest", 0, Qt::ToolButtonIconOnly},
        {"wide", 1280, Qt::ToolButtonTextUnderIcon},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A width of 1 is below the window's minimum, so Qt widens it to minimumWidth(). The
        // height is left as it was.
        screen.resize(testCase.width > 0 ? testCase.width : 1, screen.height());
        letEventsRun();
        if (testCase.width == 0) {
            ASSERT_EQ(screen.width(), screen.minimumWidth());
            // The narrow form applies below wideMinimumWidth, compared here with 85 percent of the
            // window's width. The division drops the fraction: a window 801 wide gives 680.
            EXPECT_LT(screen.width() * 85 / 100, TransactionForm::wideMinimumWidth);
        }
        const auto* toolbar = find<QWidget>("registerToolbar");
        const auto buttons = toolbar->findChildren<QToolButton*>();
        // Keeps the loop below from passing on an empty list. The eight buttons of the fresh page
        // and Sync make nine, so the toolbar holds at least two more.
        ASSERT_GE(buttons.size(), 11);
        for (const auto* button : buttons) {
            SCOPED_TRACE(button->objectName().toStdString());
            EXPECT_TRUE(button->isVisible());
            EXPECT_EQ(button->toolButtonStyle(), testCase.style);
            EXPECT_GE(button->width(), button->sizeHint().width()) << "the button is cut";
            EXPECT_EQ(button->toolTip(), button->text());
            // The button's own position is relative to its parent, so it is mapped to the window
            // first. contains() wants the whole rectangle inside: a button one pixel over the edge
            // fails.
            const QRect onScreen(button->mapTo(&screen, QPoint(0, 0)), button->size());
            EXPECT_TRUE(screen.rect().contains(onScreen));
        }
    }
}

TEST_F(RegisterPageTest, FirstAccountIsSelectedWithoutAClickAndOthersScrollToTheirEnd) {
    // Added in the reverse of the order the panel is expected to show, so the order of insertion
    // alone would not pass.
    addAccount("b", "beta");
    addAccount("a", "Alpha");
    // The account's balance is stored apart from its rows. 50 rows of 100 cents add up to the same
    // 5000 cents, shown as "$50.00".
    setAccountBalance("a", 50 * 100);
    for (int index = 1; index <= 50; ++index) {
        // 10 + index runs from 11 to 60 and keeps two digits, so the texts sort in the order of
        // index. With index alone, "10" would sort before "2".
        const std::string createdAt = "2024-01-01T10:00:" + std::to_string(10 + index);
        addRegisterRow({.id = "a" + std::to_string(index),
                        .accountId = "a",
                        .amount = 100,
                        .balance = index * 100,
                        .createdAt = createdAt});
        addRegisterRow({.id = "b" + std::to_string(index),
                        .accountId = "b",
                        .amount = -100,
                        .balance = -index * 100,
                        .createdAt = createdAt});
    }
    openWindow();

    EXPECT_EQ(accountTileNames(), (std::vector<std::string>{"Alpha", "beta"}));
    EXPECT_EQ(labelText("accountNameLabel"), "Alpha");
    EXPECT_EQ(labelText("balanceLabel"), "$50.00");
    EXPECT_EQ(registerRowCount(), 50);
    EXPECT_TRUE(toolbarButton("currentSearchButton")->isEnabled());
    // Selected while the panel is drawn: the register opens at its newest rows, as on a click.
    ASSERT_GT(maximumScrollOffset(), 0);
    EXPECT_EQ(scrollOffset(), maximumScrollOffset());

    clickAccountTile(1);
    letEventsRun();
    EXPECT_EQ(labelText("accountNameLabel"), "beta");
    // Proves the rows are beta's: Alpha's are all deposits, which leave the payment cell empty.
    EXPECT_EQ(cellText(0, RegisterColumn::payment), "-$1.00");
    EXPECT_EQ(scrollOffset(), maximumScrollOffset());
}

TEST_F(RegisterPageTest, BalancesAndTheirColours) {
    addAccount("neg", "Card");
    addAccount("zero", "Cash");
    // Five cents below zero: the minus goes before the dollar sign and the cents are padded to
    // "05". The rows below add up to 0, so the tile must show the stored balance and not a sum of
    // rows.
    setAccountBalance("neg", -5);
    addRegisterRow({.id = "p",
                    .accountId = "neg",
                    .date = "2024-03-01",
                    .payee = "Grocer",
                    .amount = -1250,
                    .balance = -1250,
                    .clr = "c"});
    addRegisterRow({.id = "d",
                    .accountId = "neg",
                    .date = "2024-03-02",
                    .payee = "Refund",
                    .amount = 1250,
                    .balance = 0,
                    .clr = "x",
                    .synced = false});
    addRegisterRow({.id = "z",
                    .accountId = "neg",
                    .date = "2024-03-03",
                    .payee = "Nothing",
                    .amount = 0,
                    .balance = 0});
    openWindow();

    EXPECT_EQ(accountTileBalance(0), "-$0.05");
    EXPECT_EQ(accountTileBalance(1), "$0.00");
    EXPECT_EQ(labelText("balanceLabel"), "-$0.05");
    EXPECT_EQ(labelColor("balanceLabel"), QColor::fromRgba(paymentTextColor));

    struct CellCase {
        int row;
        const char* payment;
        const char* deposit;
        const char* balance;
        Qt::CheckState cleared;
        Qt::CheckState synced;
    };
    // The sign of the amount picks the column: -1250 goes to payment with its minus, 1250 to
    // deposit, and 0 leaves both empty while the balance still shows "$0.00". Of the clr values
    // used here only "c" ticks the cleared box; "x" does not.
    const CellCase cells[] = {
        {0, "-$12.50", "", "-$12.50", Qt::Checked, Qt::Checked},
        {1, "", "$12.50", "$0.00", Qt::Unchecked, Qt::Unchecked},
        {2, "", "", "$0.00", Qt::Unchecked, Qt::Checked},
    };
    for (const auto& expected : cells) {
        SCOPED_TRACE(expected.row);
        EXPECT_EQ(cellText(expected.row, RegisterColumn::payment), expected.payment);
        EXPECT_EQ(cellText(expected.row, RegisterColumn::deposit), expected.deposit);
        EXPECT_EQ(cellText(expected.row, RegisterColumn::balance), expected.balance);
        EXPECT_EQ(cellData(expected.row, RegisterColumn::clr, Qt::CheckStateRole).toInt(),
                  expected.cleared);
        EXPECT_EQ(cellData(expected.row, RegisterColumn::sync, Qt::CheckStateRole).toInt(),
                  expected.synced);
    }
    EXPECT_EQ(cellData(0, RegisterColumn::payment, Qt::ForegroundRole).value<QColor>(),
              QColor::fromRgba(paymentTextColor));
    EXPECT_EQ(cellData(1, RegisterColumn::deposit, Qt::ForegroundRole).value<QColor>(),
              QColor::fromRgba(depositTextColor));

    clickAccountTile(1);
    EXPECT_EQ(labelText("balanceLabel"), "$0.00");
    // Zero takes the deposit colour. The payment colour is for balances below zero, such as the -5
    // cents above.
    EXPECT_EQ(labelColor("balanceLabel"), QColor::fromRgba(depositTextColor));
    EXPECT_EQ(labelText("registerPlaceholder"), "No transactions.");
}

TEST_F(RegisterPageTest, FilterLineWording) {
    addAccount("a", "Alpha");
    addAccount("b", "Beta");
    // One Grocer row and seven Shop rows of -100 cents each: the totals expected below are -$1.00
    // and -$7.00, and the whole register is 8 rows.
    addRegisterRow({.id = "g", .accountId = "a", .payee = "Grocer", .amount = -100});
    for (int index = 0; index < 7; ++index) {
        addRegisterRow(
            {.id = "s" + std::to_string(index), .accountId = "a", .payee = "Shop", .amount = -100});
    }
    MainScreen& screen = openWindow();
    const auto payeeFilter = [](const char* text) {
        TransactionSearchCriteria criteria;
        criteria.payeeText = text;
        return criteria;
    };

    struct FilterCase {
        const char* payee;
        const char* line;
        int rows;
    };
    // The lower-case "grocer" has to match "Grocer". One match is worded in the singular, seven
    // and zero in the plural, and a total of zero carries no minus.
    const FilterCase cases[] = {
        {"grocer", "Showing 1 matching transaction, total -$1.00", 1},
        {"Shop", "Showing 7 matching transactions, total -$7.00", 7},
        {"nobody", "Showing 0 matching transactions, total $0.00", 0},
    };
    for (const auto& expected : cases) {
        SCOPED_TRACE(expected.payee);
        // Each filter replaces the one before it. If they added up, "Shop" after "grocer" would
        // find no row.
        screen.registerController().applyRegisterFilter(payeeFilter(expected.payee));
        waitForStoreWork();
        EXPECT_TRUE(isShown("filterLineLabel"));
        EXPECT_EQ(labelText("filterLineLabel"), expected.line);
        // The number counts the criteria, not the matches: it stays 1 for seven rows and for none.
        EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current (1)");
        EXPECT_EQ(registerRowCount(), expected.rows);
    }
    EXPECT_EQ(labelText("registerPlaceholder"), "No matching transactions found.");

    // Clicking the selected account's tile reloads it and keeps its filter.
    screen.registerController().applyRegisterFilter(payeeFilter("Shop"));
    waitForStoreWork();
    clickAccountTile(0);
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 7 matching transactions, total -$7.00");

    // Another account clears the filter.
    clickAccountTile(1);
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current");
    clickAccountTile(0);
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_EQ(registerRowCount(), 8);

    screen.registerController().applyRegisterFilter(payeeFilter("Shop"));
    waitForStoreWork();
    screen.registerController().applyRegisterFilter(std::nullopt);
    waitForStoreWork();
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_EQ(registerRowCount(), 8);
}

// The arrow, page, Home and End keys move the chosen row as clicks would, never past either end,
// and keep it on screen.
TEST_F(RegisterPageTest, KeysMoveTheChosenRow) {
    addAccount("a", "Alpha");
    constexpr int rowCount = 60;
    for (int index = 0; index < rowCount; ++index) {
        char createdAt[32];
        // Padding the minutes keeps the texts in the order of index, from 10:00:00 to 10:59:00.
        std::snprintf(createdAt, sizeof createdAt, "2024-01-01T10:%02d:00", index);
        addRegisterRow({.id = "r" + std::to_string(index),
                        .accountId = "a",
                        .payee = "Payee " + std::to_string(index),
                        .amount = -100,
                        .createdAt = createdAt});
    }
    openWindow();
    QTableView* table = registerTable();
    const auto chosen = [table] {
        return dynamic_cast<const RegisterTableModel*>(table->model())->selectedRowNumber();
    };
    // A page is one row less than fits, so a row of the old page stays in view. With a viewport
    // 400 high and rows of 20, 400 / 20 - 1 gives 19.
    const int pageRows = table->viewport()->height() / registerRowHeight - 1;
    ASSERT_GT(pageRows, 1);
    // The register opens at its newest rows; the keys are tried from its top.
    table->scrollToTop();
    letEventsRun();
    // PageDown from row 0 must land short of the last row, or it would be held at the end and the
    // step would not show a page's length.
    ASSERT_LT(pageRows, rowCount - 2);

    // Each step starts from the row the one before it left, so the order matters: PageDown goes
    // from 0 to pageRows and PageUp back to 0.
    const struct {
        Qt::Key key;
        int row;
    } steps[] = {
        {Qt::Key_Down, 0}, // nothing chosen: the first row
        {Qt::Key_Down, 1},
        {Qt::Key_Up, 0},
        {Qt::Key_Up, 0}, // not past the first row
        {Qt::Key_PageDown, pageRows},
        {Qt::Key_PageUp, 0},
        {Qt::Key_End, rowCount - 1},
        {Qt::Key_Down, rowCount - 1},
        {Qt::Key_PageDown, rowCount - 1},
        {Qt::Key_Home, 0},
    };
    for (const auto& [key, row] : steps) {
        QTest::keyClick(table, key);
        EXPECT_EQ(chosen(), row) << QKeySequence(key).toString().toStdString();
        // visualRect() gives the cell in viewport coordinates. Testing its centre lets a row at
        // the edge be cut by a little.
        EXPECT_TRUE(table->viewport()->rect().contains(
            table->visualRect(table->model()->index(row, 0)).center()))
            << "row " << row << " is on screen";
    }
    EXPECT_EQ(rowBackground(0), QColor::fromRgba(selectedRowColor));
    EXPECT_TRUE(toolbarButton("editButton")->isEnabled());

    // A change reloads the rows and leaves none chosen: the keys go on from the rows in view.
    QTest::keyClick(table, Qt::Key_End);
    QTest::keyClick(table, Qt::Key_Space);
    waitForStoreWork();
    ASSERT_EQ(chosen(), -1);
    const int topInView = table->rowAt(0);
    // Anything above 0 shows that the view stayed scrolled down. Otherwise the Down key below
    // would give row 0, the same as from the top of the register, and prove nothing.
    ASSERT_GT(topInView, 0);
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(chosen(), topInView);
}

TEST_F(RegisterPageTest, ClickingARowSelectsIt) {
    addAccount("a", "Alpha");
    for (int index = 0; index < 4; ++index) {
        addRegisterRow({.id = "r" + std::to_string(index),
                        .accountId = "a",
                        .payee = "Payee " + std::to_string(index),
                        .amount = -100,
                        .createdAt = "2024-01-01T10:00:0" + std::to_string(index)});
    }
    openWindow();
    const QColor selected = QColor::fromRgba(selectedRowColor);
    // Rows are striped by whether their number is even or odd. No colour setting is stored in this
    // test, so "blue" is what the window uses by default.
    const QColor even = QColor::fromRgba(rowColor("blue", 0));
    const QColor odd = QColor::fromRgba(rowColor("blue", 1));
    EXPECT_EQ(rowBackground(0), even);
    EXPECT_EQ(rowBackground(1), odd);
    EXPECT_FALSE(toolbarButton("editButton")->isEnabled());

    clickRow(1);
    EXPECT_EQ(rowBackground(1), selected);
    EXPECT_EQ(rowBackground(0), even);
    EXPECT_TRUE(toolbarButton("editButton")->isEnabled());

    clickRow(1); // a second click keeps the row selected
    EXPECT_EQ(rowBackground(1), selected);

    clickRow(2);
    EXPECT_EQ(rowBackground(2), selected);
    EXPECT_EQ(rowBackground(1), odd);
    EXPECT_EQ(cellText(2, RegisterColumn::payee), "Payee 2");
    EXPECT_EQ(cellData(2, RegisterColumn::payee, Qt::ToolTipRole).toString().toStdString(),
              "Payee 2");
    // The row has no comment, and an invalid QVariant tells Qt to show no tooltip at all.
    EXPECT_FALSE(cellData(2, RegisterColumn::comment, Qt::ToolTipRole).isValid());

    // Choosing an account again clears the row selection.
    clickAccountTile(0);
    EXPECT_EQ(rowBackground(2), even);
    EXPECT_FALSE(toolbarButton("editButton")->isEnabled());
}

} // namespace
