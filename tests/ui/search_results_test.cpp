// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_screen_fixture.h"
#include "rules/search_form.h"
#include "ui/search_results_table_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QtTest/qtestspontaneevent.h>

namespace {

// Remembers every showing of the widgets with one object name, with their label texts.
class ShowRecorder : public QObject {
public:
    explicit ShowRecorder(const char* objectName)
        : objectName(QString::fromLatin1(objectName)) {
        // A filter on the application object sees the events of widgets that do not exist yet. The
        // recorder therefore has to be created before the action that shows the widget, but needs
        // no pointer to it.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ShowRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Grows together with shownWidths, one entry in each per showing, so the same index in both
    // describes the same showing.
    std::vector<QStringList> shownTexts;
    std::vector<int> shownWidths;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == objectName) {
            QStringList texts;
            for (const auto* label : watched->findChildren<QLabel*>()) {
                texts << label->text();
            }
            shownTexts.push_back(texts);
            // The cast is unchecked, so the name being watched must belong to widgets only.
            shownWidths.push_back(static_cast<QWidget*>(watched)->width());
        }
        // Returning false passes the event on, so recording does not change what the widget does.
        return false;
    }

private:
    QString objectName;
};

// Awaits a flow and keeps the message of the error it ends with.
QCoro::Task<> recordFailure(QCoro::Task<> flow, std::string* message) {
    try {
        // The message is written when the awaited flow fails, which can be long after this call
        // has returned, so the string must outlive the task. It stays untouched when the flow ends
        // normally.
        co_await std::move(flow);
    } catch (const std::exception& error) {
        *message = error.what();
    }
}

// Covers the search over all accounts and its results dialog, which is reached either through the
// search dialog or by calling showAllAccountSearchResults with ready-made rows. The helpers look
// the dialog up afresh on each call instead of keeping a pointer, so cell() and
// tooltipAfterResting() may be used only while it is open.
class SearchResultsTest : public MainScreenTest {
protected:
    QDialog* resultsDialog() const { return shownDialog("allAccountSearchResultsDialog"); }

    SearchResultsTableView* resultsTable() const {
        return child<SearchResultsTableView>(resultsDialog(), "searchResultsTable");
    }
    // Reads through the table's own model, so row numbers follow the order on show, including
    // after a header click has sorted the lines.
    QVariant cell(int row, int column, int role) const {
        const auto* model = resultsTable()->model();
        return model->index(row, column).data(role);
    }
    std::string summaryText(const char* objectName) const {
        const auto* label = child<QLabel>(resultsDialog(), objectName);
        return label ? label->text().toStdString() : std::string();
    }
    // Rests the pointer on a cell and waits for a tooltip; empty when none comes.
    std::string tooltipAfterResting(int row, int column) {
        // A tooltip left over from an earlier cell would be taken for this cell's answer, so it
        // has to be gone before the pointer moves.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
        QTableView* table = resultsTable();
        // The rectangle is in viewport coordinates, so the cell must be scrolled into view for the
        // move to land on it.
        const QRect rect = table->visualRect(table->model()->index(row, column));
        // A pointer move as the window system delivers it (QTest's own moves only set the
        // cursor without buttons).
        QMouseEvent move(QEvent::MouseMove, QPointF(rect.center()),
                         QPointF(table->viewport()->mapToGlobal(rect.center())), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Qt starts its tooltip timer for spontaneous moves with no button down, and this marks
        // the event as one. It is passed to notify() directly because sendEvent() would reset the
        // mark.
        QSpontaneKeyEvent::setSpontaneous(&move);
        QApplication::instance()->notify(table->viewport(), &move);
        // The wait must be longer than the table's tooltip delay, which a test below expects to be
        // 350 ms. A cell without a tooltip uses up the whole second.
        if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1000)) {
            return {};
        }
        return QToolTip::text().toStdString();
    }
};

TEST_F(SearchResultsTest, ASearchCancelledWhileItRunsShowsNoResults) {
    addAccount("chk", "Checking");
    for (int row = 0; row < 500; ++row) {
        addRegisterRow({.id = "r" + std::to_string(row), .accountId = "chk", .date = "2024-02-01"});
    }
    MainScreen& screen = openWindow();
    auto flow = showTransactionSearchDialog(screen.flowHost(), screen.registerController(), true);
    QDialog* dialog = shownDialog("transactionSearchDialog");
    ASSERT_NE(dialog, nullptr);

    child<QLineEdit>(dialog, "payeeField")->setText(QStringLiteral("Payee"));
    // The search waits behind the gate, so that Cancel is pressed while it is still to run.
    StoreThreadGate gate;
    clickButton(dialog, "Search");
    QDialog* progress = nullptr;
    // The lambda stores the dialog while testing it, so progress is set as soon as the wait
    // succeeds.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return (progress = shownDialog("blockingProgressDialog")); }));
    auto* cancel = child<QPushButton>(progress, "blockingProgressCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text().toStdString(), "Cancel");
    QTest::mouseClick(cancel, Qt::LeftButton);
    // The first press disables the button, so the search cannot be cancelled twice. The dialog
    // itself is still there, as the search has not run yet.
    EXPECT_FALSE(cancel->isEnabled()) << "pressed once";
    // Opened after the press, so that the search reaches the store thread with the cancel already
    // made, and before the await, so that the thread is no longer held up.
    gate.open();

    awaitFlow(flow);
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
    EXPECT_EQ(resultsDialog(), nullptr);
    // A cancelled search leaves exactly one line of its own in the log and none of the kind that
    // reports a row count.
    EXPECT_EQ(logLinesStartingWith("SEARCH: the all-account search was cancelled").size(), 1u);
    EXPECT_TRUE(logLinesStartingWith("All-account local search returned").empty());
}

TEST_F(SearchResultsTest, AllAccountSearchIsShownAndCopied) {
    addAccount("chk", "Checking");
    addAccount("sav", "Savings");
    // The comment holds a tab and a line break on purpose: the table must show them as they are,
    // while the copied text must not contain them.
    addRegisterRow({.id = "c1",
                    .accountId = "chk",
                    .date = "2024-02-01",
                    .payee = "Shop",
                    .amount = -5,
                    .comment = "split\twith\nSam"});
    addRegisterRow({.id = "c2", .accountId = "chk", .date = "2024-02-02", .payee = "Grocer"});
    addRegisterRow({.id = "s1",
                    .accountId = "sav",
                    .date = "2024-01-15",
                    .payee = "shop refund",
                    .amount = 250});
    // Fills the check number and category of one row directly in the database, before any search
    // reads it, so the copied text has one line with both and one with neither.
    exec("UPDATE transactions SET checknumber = '101', category = 'Food' WHERE id = 's1'");
    MainScreen& screen = openWindow();
    TransactionSearchCriteria filter;
    filter.payeeText = "Shop";
    // One cent, which the dialog's field shows as 0.01.
    filter.minPaymentCents = 1;
    screen.registerController().applyRegisterFilter(filter);
    waitForStoreWork();

    auto flow = showTransactionSearchDialog(screen.flowHost(), screen.registerController(), true);
    QDialog* dialog = shownDialog("transactionSearchDialog");
    ASSERT_NE(dialog, nullptr);
    // It starts with the selected account's filter, and has no Clear Search.
    EXPECT_EQ(child<QLineEdit>(dialog, "payeeField")->text().toStdString(), "Shop");
    EXPECT_EQ(child<QLineEdit>(dialog, "minPaymentField")->text().toStdString(), "0.01");
    EXPECT_EQ(child<QPushButton>(dialog, "clearSearchButton"), nullptr);
    // The payee is now the one condition left. It matches "Shop" and "shop refund" whatever their
    // case, and leaves out Grocer.
    child<QLineEdit>(dialog, "minPaymentField")->clear();

    // The progress dialog comes and goes before the results can be checked, so its showing has to
    // be recorded from before the click.
    ShowRecorder progress("blockingProgressDialog");
    clickButton(dialog, "Search");
    ASSERT_TRUE(QTest::qWaitFor([this] { return resultsDialog() != nullptr; }));
    // Stops the test if nothing was recorded, since the lines below read entry 0.
    ASSERT_EQ(progress.shownTexts.size(), 1u);
    EXPECT_TRUE(progress.shownTexts[0].contains(QStringLiteral("Searching local transactions...")));
    EXPECT_EQ(progress.shownWidths[0], 260);
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
    // The row count is part of the prefix, but the time differs from run to run, so only its unit
    // is checked.
    const auto logLines = logLinesStartingWith("All-account local search returned 2 rows in ");
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_TRUE(logLines[0].ends_with(" ms"));

    QDialog* results = resultsDialog();
    EXPECT_EQ(results->windowTitle().toStdString(), "Search Results - All Accounts");
    ASSERT_EQ(resultsTable()->model()->rowCount(), 2);
    // The Savings row of 2024-01-15 comes before the Checking row of 2024-02-01, so the lines of
    // both accounts are ordered by date together.
    EXPECT_EQ(cell(0, 5, Qt::DisplayRole).toString().toStdString(), "Savings");
    EXPECT_EQ(cell(1, 4, Qt::DisplayRole).toString().toStdString(), "split\twith\nSam");
    EXPECT_EQ(summaryText("resultsCountLabel"), "2 transactions");
    // 250 - 5 = 245 cents. Being above zero, the total takes the colour of a deposit.
    EXPECT_EQ(summaryText("resultsTotalLabel"), "$2.45");
    EXPECT_EQ(child<QLabel>(results, "resultsTotalLabel")->palette().color(QPalette::WindowText),
              QColor::fromRgba(depositTextColor));

    QGuiApplication::clipboard()->clear();
    clickButton(results, "Copy Results");
    // One line per row with tabs between the cells, then an empty line and the totals, without a
    // line break at the end. The tab and line break inside the comment become spaces, as they
    // would otherwise split the row. An empty last cell still keeps its tab.
    const std::string expected = "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n"
                                 "2024-01-15\tshop refund\t$2.50\tFood\t\tSavings\t101\n"
                                 "2024-02-01\tShop\t-$0.05\t\tsplit with Sam\tChecking\t\n"
                                 "\nTransactions\t2\nTotal\t$2.45";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
    EXPECT_EQ(child<QPushButton>(results, "copyResultsButton")->text().toStdString(), "Copied");
    EXPECT_TRUE(isShown("transientMessage"));
    EXPECT_EQ(labelText("transientMessage"), "2 search results copied to clipboard.");

    // A second copy puts the same text there again.
    QGuiApplication::clipboard()->clear();
    // The button is found by its text, which the first copy changed to "Copied".
    clickButton(results, "Copied");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);

    // The same flow that opened the search dialog goes on to the results, so it is awaited after
    // these are closed.
    clickButton(results, "Close");
    awaitFlow(flow);
    // The register keeps its own filter.
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 1 matching transaction, total -$0.05");
}

TEST_F(SearchResultsTest, FailedSearchClosesItsProgressAndOpensNoResults) {
    addAccount("chk", "Checking");
    MainScreen& screen = openWindow();
    // Dropped after the window has opened, so that the start-up reads succeed and the search is
    // what meets the missing table.
    exec("DROP TABLE transactions");
    // Declared before the flow that writes to it, so that it is destroyed after it.
    std::string failure;
    // The wrapper turns the error into a string, so that awaitFlow below sees a flow that ends
    // normally and the message can be checked.
    auto flow = recordFailure(
        showTransactionSearchDialog(screen.flowHost(), screen.registerController(), true),
        &failure);
    QDialog* dialog = shownDialog("transactionSearchDialog");
    ASSERT_NE(dialog, nullptr);
    child<QLineEdit>(dialog, "payeeField")->setText(QStringLiteral("Shop"));
    clickButton(dialog, "Search");
    awaitFlow(flow);

    EXPECT_NE(failure.find("no such table"), std::string::npos) << failure;
    EXPECT_EQ(shownDialog("blockingProgressDialog"), nullptr);
    EXPECT_EQ(resultsDialog(), nullptr);
    EXPECT_EQ(logLinesStartingWith("SEARCH: the all-account search failed: ").size(), 1u);
    // A failed search must not also be logged as one that returned rows.
    EXPECT_TRUE(logLinesStartingWith("All-account local search returned").empty());
}

TEST_F(SearchResultsTest, NoRowsShowOnlyTheHeaderAndZeroTotals) {
    MainScreen& screen = openWindow();
    // Opens the results dialog directly with an empty list, with no search before it.
    auto flow = showAllAccountSearchResults(screen.flowHost(), screen.registerController(), {});
    ASSERT_NE(resultsDialog(), nullptr);
    EXPECT_EQ(resultsTable()->model()->rowCount(), 0);
    EXPECT_TRUE(resultsTable()->horizontalHeader()->isVisible());
    EXPECT_EQ(summaryText("resultsCountLabel"), "0 transactions");
    EXPECT_EQ(summaryText("resultsTotalLabel"), "$0.00");
    // A total of zero has no colour of its own. Comparing it with the count label's colour avoids
    // naming the palette's default.
    EXPECT_EQ(
        child<QLabel>(resultsDialog(), "resultsTotalLabel")->palette().color(QPalette::WindowText),
        child<QLabel>(resultsDialog(), "resultsCountLabel")->palette().color(QPalette::WindowText));

    clickButton(resultsDialog(), "Copy Results");
    // The heading line is followed at once by the empty line and the totals, as there are no rows
    // in between.
    EXPECT_EQ(
        QGuiApplication::clipboard()->text().toStdString(),
        "Date\tPayee\tAmount\tCategory\tComment\tAccount\tCheck\n\nTransactions\t0\nTotal\t$0.00");
    EXPECT_EQ(labelText("transientMessage"), "0 search results copied to clipboard.");
    QTest::keyClick(resultsDialog(), Qt::Key_Escape);
    awaitFlow(flow);
}

TEST_F(SearchResultsTest, TableHasFixedLinesThinBarsAndTooltipsOnlyForCutTexts) {
    const std::string longComment(300, 'x');
    AccountSearchMatches rows;
    for (int index = 0; index < 200; ++index) {
        // Amounts repeat as -5, 250 and 0, so rows 0, 1 and 2 are a payment, a deposit and a zero.
        // Row 1 alone has a comment too long for its column.
        rows.push_back({.transactionDate = "2024-01-01",
                        .checknumber = "",
                        .payee = "Payee " + std::to_string(index),
                        .category = "",
                        .comment = index == 1 ? longComment : "short",
                        .amount = std::int64_t{index % 3 == 0   ? -5
                                               : index % 3 == 1 ? 250
                                                                : 0},
                        .accountName = "Checking"});
    }
    MainScreen& screen = openWindow();
    // 900 is less than the 1088 that the columns take up together, which the sideways scrolling
    // below relies on.
    window->resize(900, 700);
    auto flow = showAllAccountSearchResults(screen.flowHost(), screen.registerController(), rows);
    ASSERT_NE(resultsDialog(), nullptr);
    SearchResultsTableView* table = resultsTable();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(resultsDialog()));
    // Qt shows tooltips in the active window only.
    QApplication::setActiveWindow(resultsDialog());
    ASSERT_TRUE(QTest::qWaitForWindowActive(resultsDialog()));

    // These add up to 1088, the header length checked below, so no column is stretched or squeezed
    // to fit the dialog.
    const int widths[] = {110, 176, 110, 180, 252, 170, 90};
    for (int column = 0; column < 7; ++column) {
        EXPECT_EQ(table->columnWidth(column), widths[column]) << column;
    }
    EXPECT_EQ(table->horizontalHeader()->length(), 1088);
    // The first and the last of the 200 rows are checked, as the height must not depend on the
    // row's content or place.
    EXPECT_EQ(table->rowHeight(0), 38);
    EXPECT_EQ(table->rowHeight(199), 38);
    EXPECT_EQ(table->model()->headerData(2, Qt::Horizontal).toString().toStdString(), "Amount");

    // Alternating lines, amounts coloured by sign and aligned right.
    EXPECT_EQ(cell(0, 0, Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(cell(1, 0, Qt::BackgroundRole).value<QColor>(), QColor::fromRgba(resultOddLineColor));
    EXPECT_EQ(cell(0, 2, Qt::DisplayRole).toString().toStdString(), "-$0.05");
    EXPECT_EQ(cell(0, 2, Qt::ForegroundRole).value<QColor>(),
              QColor::fromRgba(resultPaymentTextColor));
    EXPECT_EQ(cell(1, 2, Qt::ForegroundRole).value<QColor>(),
              QColor::fromRgba(resultDepositTextColor));
    // For a zero amount the model gives no colour at all, which leaves the choice to the view.
    EXPECT_FALSE(cell(2, 2, Qt::ForegroundRole).isValid());
    // The value is a set of flags that may hold a vertical part as well, so the horizontal flag is
    // tested on its own.
    EXPECT_TRUE(cell(0, 2, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(cell(0, 1, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);

    // Both bars always shown and 12 thick; the dialog is narrower than the table, so the header
    // scrolls sideways with the lines.
    QScrollBar* vertical = table->verticalScrollBar();
    QScrollBar* horizontal = table->horizontalScrollBar();
    EXPECT_TRUE(vertical->isVisible());
    EXPECT_TRUE(horizontal->isVisible());
    EXPECT_EQ(vertical->width(), 12);
    EXPECT_EQ(horizontal->height(), 12);
    // Without room to scroll, the header check below would compare 0 with 0.
    ASSERT_GT(horizontal->maximum(), 0);
    horizontal->setValue(horizontal->maximum());
    EXPECT_EQ(table->horizontalHeader()->offset(), horizontal->maximum());
    EXPECT_EQ(vertical->value(), 0);

    // Dragging the vertical bar's handle scrolls the lines, and only them.
    const QPoint handle(vertical->width() / 2, 20);
    // The bar still stands at 0, so its handle is at the top and a press at a height of 20 takes
    // hold of it. The move then drags it down by 120.
    QTest::mousePress(vertical, Qt::LeftButton, {}, handle);
    QTest::mouseMove(vertical, handle + QPoint(0, 120));
    QTest::mouseRelease(vertical, Qt::LeftButton, {}, handle + QPoint(0, 120));
    EXPECT_GT(vertical->value(), 0);
    // The sideways bar was left at its far end above and must still be there after the drag.
    EXPECT_EQ(horizontal->value(), horizontal->maximum());

    // Both bars go back to the start, so that the cells tested for tooltips are in view.
    horizontal->setValue(0);
    vertical->setValue(0);
    EXPECT_EQ(table->viewport()->style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 350);
    // 300 letters cannot fit in the 252 wide comment column, so the full text is offered. "short"
    // and "Payee 0" fit and get no tooltip.
    EXPECT_EQ(tooltipAfterResting(1, 4), longComment);
    EXPECT_EQ(tooltipAfterResting(0, 4), "");
    EXPECT_EQ(tooltipAfterResting(0, 1), "");
    EXPECT_EQ(tooltipAfterResting(0, 6), ""); // empty check number

    clickButton(resultsDialog(), "Close");
    awaitFlow(flow);
}

TEST_F(SearchResultsTest, ClosingTheWindowWithTheDialogsOpenIsHarmless) {
    addAccount("chk", "Checking");
    MainScreen& screen = openWindow();
    auto searching = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    auto showing = showAllAccountSearchResults(screen.flowHost(), screen.registerController(), {});
    ASSERT_NE(resultsDialog(), nullptr);
    // Destroys the window under two waiting flows, so screen must not be used from here on.
    window.reset();
    letEventsRun();
    // The flows are left unfinished on purpose: no button was pressed, so there is no result to
    // carry on with. Awaiting them here would not end.
    EXPECT_FALSE(searching.isReady());
    EXPECT_FALSE(showing.isReady());
}

// A double click on a result shows that row in its own register: the account is chosen, its
// filter removed, the row chosen and scrolled into view. A row deleted since the search is
// said to be gone, and the register stays as it was.
TEST_F(SearchResultsTest, OpeningAResultShowsItsRowInItsRegister) {
    addAccount("chk", "Checking");
    addAccount("sav", "Savings");
    addRegisterRow({.id = "c1", .accountId = "chk", .date = "2024-02-01", .payee = "Grocer"});
    // More rows than the window shows: the register opens at its newest ones.
    for (int row = 1; row <= 120; ++row) {
        // The number is padded to three digits, so sorting the ids as text gives s001 to s120 in
        // numeric order. All these rows share one date, so the date cannot order them.
        addRegisterRow({.id = QStringLiteral("s%1").arg(row, 3, 10, QLatin1Char('0')).toStdString(),
                        .accountId = "sav",
                        .date = "2024-03-01",
                        .payee = row == 2 ? "Bookshop" : "Interest"});
    }
    addRegisterRow({.id = "gone", .accountId = "sav", .date = "2024-04-01", .payee = "Bookshop"});
    MainScreen& screen = openWindow();
    // Savings is open at its newest rows, under a filter that hides the row to be shown.
    const auto accounts = screen.registerController().page().accounts().value();
    ASSERT_EQ(accounts->size(), 2u);
    screen.registerController().selectAccount(accounts->at(1));
    waitForStoreWork();
    TransactionSearchCriteria interest;
    interest.payeeText = "Interest";
    screen.registerController().applyRegisterFilter(interest);
    waitForStoreWork();
    ASSERT_EQ(screen.registerController().page().selectedAccountId(), "sav");
    // 120 Savings rows less the one Bookshop row among them; the row "gone" is paid to Bookshop
    // too and is hidden as well.
    ASSERT_EQ(registerRowCount(), 119);

    TransactionSearchCriteria bookshop;
    bookshop.payeeText = "Bookshop";
    // The search runs before the deletion below, so the list still holds a row that the register
    // no longer has.
    const AccountSearchMatches found = LocalDbService::searchAllLocalTransactions(bookshop);
    ASSERT_EQ(found.size(), 2u);
    exec("UPDATE transactions SET is_deleted = 1 WHERE id = 'gone'");

    struct Case {
        int line;
        const char* account;
        std::optional<std::string> chosenRow;
        const char* message;
    };
    // The deleted row goes first, while no row is chosen yet: the register must stay that way. The
    // second case chooses s002 and removes the filter, so the other way round the first
    // expectation would not hold.
    const Case cases[] = {
        {1, "sav", std::nullopt,
         "That transaction is no longer in its register: it was deleted "
         "after the search."},
        {0, "sav", "s002", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Opened anew for each case, as opening a result closes the dialog.
        auto flow =
            showAllAccountSearchResults(screen.flowHost(), screen.registerController(), found);
        QTableView* table = resultsTable();
        ASSERT_NE(table, nullptr);
        const QRect line = table->visualRect(table->model()->index(c.line, 1));
        // As a window system sends a double click: a click, then the second press.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, line.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, line.center());
        awaitFlow(flow);
        // Choosing the account and loading its rows goes through the store, so that work and the
        // events it causes must be done before the page is read.
        waitForStoreWork();
        letEventsRun();
        EXPECT_EQ(resultsDialog(), nullptr);
        const RegisterPageState& page = screen.registerController().page();
        EXPECT_EQ(page.selectedAccountId(), c.account);
        EXPECT_EQ(page.selectedRow() ? std::optional(page.selectedRow()->id) : std::nullopt,
                  c.chosenRow);
        // An empty message means that the label is not looked at, since the text from the case
        // before may still be showing.
        EXPECT_EQ(c.message == std::string() ? "" : labelText("transientMessage"), c.message);
    }
    // The whole register, with the row in view.
    EXPECT_FALSE(screen.registerController().page().filter().has_value());
    // s001 to s120 without the filter; the deleted row is not counted.
    EXPECT_EQ(registerRowCount(), 120);
    QTableView* table = registerTable();
    // s002 is the second row, near the top, while the register opens at its newest rows at the
    // other end. Having it in view therefore means that the table was scrolled to it.
    const QRect shown = table->visualRect(table->model()->index(1, 0));
    EXPECT_TRUE(table->viewport()->rect().contains(shown)) << shown.y();
}

} // namespace

TEST_F(SearchResultsTest, AHeaderClickSortsTheColumnBothWays) {
    AccountSearchMatches rows;
    struct Row {
        const char* date;
        const char* payee;
        std::int64_t amount;
    };
    // As given, the rows are in order by none of the three columns clicked below, neither upwards
    // nor downwards, so each expected order has to come from the click.
    for (const Row& row : {Row{"2024-02-01", "bakery", -250}, Row{"2024-01-15", "Acme", 100000},
                           Row{"2024-03-09", "Cafe", -1200}}) {
        rows.push_back({.transactionDate = row.date,
                        .checknumber = "",
                        .payee = row.payee,
                        .category = "",
                        .comment = "",
                        .amount = row.amount,
                        .accountName = "Checking"});
    }
    MainScreen& screen = openWindow();
    auto flow = showAllAccountSearchResults(screen.flowHost(), screen.registerController(), rows);
    ASSERT_NE(resultsDialog(), nullptr);
    QHeaderView* header = resultsTable()->horizontalHeader();
    // Collects one column from top to bottom as it is shown at that moment; the 3 is the number of
    // rows given above.
    const auto column = [this](int section) {
        std::vector<std::string> texts;
        for (int row = 0; row < 3; ++row) {
            texts.push_back(cell(row, section, Qt::DisplayRole).toString().toStdString());
        }
        return texts;
    };
    struct Click {
        int section;
        std::vector<std::string> shown;
    };
    // Texts ignore letter case; amounts sort by value, not by their text.
    const Click clicks[] = {
        {1, {"Acme", "bakery", "Cafe"}},
        {1, {"Cafe", "bakery", "Acme"}},
        {2, {"-$12.00", "-$2.50", "$1000.00"}},
        {0, {"2024-01-15", "2024-02-01", "2024-03-09"}},
    };
    // The clicks build on each other: a second click on the same column turns its order round, and
    // a click on another column starts upwards again. Sorted as plain text, "bakery" would come
    // after "Cafe", and "$1000.00" before "-$12.00", as "$" sorts before "-".
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.section);
        // The point lies 10 in from the section's left edge and halfway down. The position is
        // taken within the viewport, so it allows for sideways scrolling.
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(click.section) + 10, header->height() / 2));
        EXPECT_EQ(column(click.section), click.shown);
    }
    // Closes the dialog without opening a result, which lets the flow end.
    resultsDialog()->reject();
    awaitFlow(flow);
}
