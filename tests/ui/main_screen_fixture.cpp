// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_screen_fixture.h"

#include "services/store_thread/store_thread.h"
#include "ui/account_panel.h"
#include "ui/register_row_delegate.h"
#include "ui/register_table_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

namespace {

// Works a main window from tests by clicking widgets found by object name, and reads the outcome
// from the widgets or straight from the database. Test rows and balances are written directly to
// the store, where an absent optional becomes SQL NULL and not empty text. A click can start store
// work that ends later, so the helpers wait for it before they return, except where a name says
// otherwise. Teardown and database resets build on the same wait, because connections may be
// closed only when nothing is using them.
void bindText(SQLite::Statement& statement, int index, const std::optional<std::string>& value) {
    if (value) {
        statement.bind(index, *value);
    } else {
        statement.bind(index);
    }
}

} // namespace

// The order matters: work in flight reports to the window's controller, so it ends before the
// window goes, and the store is taken down last, when neither window nor connections use it.
void MainScreenTest::TearDown() {
    waitForStoreWork();
    window.reset();
    // No store work of this test may reach the next test's database.
    closeStoreThreadConnectionsForTesting();
    // Dialogs and cells released with deleteLater go before the next test's store opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    StoreTest::TearDown();
}

// The connections are closed before the base class resets the database, so that later store work
// opens the new one. A window that is open stays open.
void MainScreenTest::resetDatabase() {
    waitForStoreWork();
    closeStoreThreadConnectionsForTesting();
    StoreTest::resetDatabase();
}

// Nothing is worked out here: the row's balance is stored as given and the account's balance is
// not touched, so a test that needs them to agree sets both.
void MainScreenTest::addRegisterRow(const RowSpec& row) {
    SQLite::Statement insert(
        LocalDbService::database(),
        "INSERT INTO transactions (id, accountid, transaction_date, payee, comment, amount, "
        "balance, clr, source_transfer_name, transfer_accountid, transfer_group_id, "
        "transaction_type, created_at, updated_at, is_deleted, issync, category) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)");
    // Indexes count the question marks, not the columns. The deleted flag is a literal 0 in the
    // statement, so issync, the 16th column, is bound as 15 and category as 16.
    insert.bind(1, row.id);
    insert.bind(2, row.accountId);
    insert.bind(3, row.date);
    insert.bind(4, row.payee);
    bindText(insert, 5, row.comment);
    insert.bind(6, row.amount);
    insert.bind(7, row.balance);
    bindText(insert, 8, row.clr);
    bindText(insert, 9, row.transferName);
    bindText(insert, 10, row.transferAccountId);
    bindText(insert, 11, row.transferGroupId);
    // The group id alone decides the type: a row with a transfer name but no group id is stored as
    // "manual".
    insert.bind(12, row.transferGroupId ? "transfer" : "manual");
    insert.bind(13, row.createdAt);
    // The update time equals the creation time, so the row looks as if it was never edited.
    insert.bind(14, row.createdAt);
    insert.bind(15, row.synced ? 1 : 0);
    bindText(insert, 16, row.category);
    insert.exec();
}

// The amount is in cents, so 1250 stands for 12.50. An unknown id changes no row and raises no
// error.
void MainScreenTest::setAccountBalance(const std::string& accountId, std::int64_t cents) {
    SQLite::Statement update(LocalDbService::database(),
                             "UPDATE accounts SET current_balance = ? WHERE id = ?");
    update.bind(1, cents);
    update.bind(2, accountId);
    update.exec();
}

MainScreen& MainScreenTest::openWindow() {
    window = std::make_unique<MainScreen>();
    // A fixed size keeps the visible rows and scroll range from depending on a default size.
    window->resize(1280, 800);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    letEventsRun();
    return *window;
}

// A missing label and an empty one both give an empty string, so an expected empty text does not
// prove that the label exists.
std::string MainScreenTest::labelText(const char* objectName) const {
    const auto* label = find<QLabel>(objectName);
    return label ? label->text().toStdString() : std::string();
}

QColor MainScreenTest::labelColor(const char* objectName) const {
    const auto* label = find<QLabel>(objectName);
    return label ? label->palette().color(QPalette::WindowText) : QColor();
}

// A widget inside a hidden page counts as not shown, since Qt calls a widget visible only when its
// ancestors are too.
bool MainScreenTest::isShown(const char* objectName) const {
    const auto* widget = find<QWidget>(objectName);
    return widget && widget->isVisible();
}

QAbstractButton* MainScreenTest::toolbarButton(const char* objectName) const {
    return find<QAbstractButton>(objectName);
}

QListView* MainScreenTest::accountList() const {
    return find<QListView>("accountList");
}

std::vector<std::string> MainScreenTest::accountTileNames() const {
    std::vector<std::string> names;
    const auto* model = accountList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        names.push_back(model->index(row, 0).data(Qt::DisplayRole).toString().toStdString());
    }
    return names;
}

std::string MainScreenTest::accountTileBalance(int index) const {
    const QModelIndex tile = accountList()->model()->index(index, 0);
    return tile.data(AccountPanel::balanceTextRole).toString().toStdString();
}

void MainScreenTest::clickAccountTile(int index) {
    QListView* list = accountList();
    // The rectangle is in viewport coordinates, so the click goes to the viewport. Nothing is
    // scrolled here; the tile has to be in view already.
    const QRect tile = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, tile.center());
    waitForStoreWork();
}

QTableView* MainScreenTest::registerTable() const {
    return find<QTableView>("registerTable");
}

int MainScreenTest::registerRowCount() const {
    return registerTable()->model()->rowCount();
}

QVariant MainScreenTest::cellData(int row, RegisterColumn column, int role) const {
    const auto* model = registerTable()->model();
    return model->index(row, RegisterTableModel::sectionOf(column)).data(role);
}

std::string MainScreenTest::cellText(int row, RegisterColumn column) const {
    return cellData(row, column, Qt::DisplayRole).toString().toStdString();
}

QColor MainScreenTest::rowBackground(int row) const {
    // The payee cell stands for the whole row.
    return cellData(row, RegisterColumn::payee, Qt::BackgroundRole).value<QColor>();
}

void MainScreenTest::clickRow(int row) {
    clickRowWithoutWaiting(row);
    waitForStoreWork();
}

// For tests that look at the window while the work started by the click is still running.
void MainScreenTest::clickRowWithoutWaiting(int row) {
    QTableView* table = registerTable();
    const QModelIndex cell =
        table->model()->index(row, RegisterTableModel::sectionOf(RegisterColumn::payee));
    // Scrolling comes before the rectangle is asked for; a row out of view would give a point
    // outside the viewport and the click would miss.
    table->scrollTo(cell);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cell).center());
}

void MainScreenTest::clickClearedBox(int row) {
    QTableView* table = registerTable();
    const QModelIndex cell =
        table->model()->index(row, RegisterTableModel::sectionOf(RegisterColumn::clr));
    table->scrollTo(cell);
    // The box is painted by the delegate and is no widget, so its place inside the cell comes from
    // the delegate.
    const QRect box = RegisterRowDelegate::clearedBoxRect(table->visualRect(cell));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, box.center());
    waitForStoreWork();
}

int MainScreenTest::scrollOffset() const {
    return registerTable()->verticalScrollBar()->value();
}

int MainScreenTest::maximumScrollOffset() const {
    return registerTable()->verticalScrollBar()->maximum();
}

QDialog* MainScreenTest::shownDialog(const char* objectName) const {
    for (auto* dialog : window->findChildren<QDialog*>(QString::fromLatin1(objectName))) {
        // A closed dialog can remain a child of the window until its deferred deletion runs, so
        // being found is not enough.
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

void MainScreenTest::clickButton(QWidget* parent, std::string_view text) {
    ASSERT_NE(parent, nullptr);
    for (auto* button : parent->findChildren<QPushButton*>()) {
        // The text has to match exactly, and hidden buttons are passed over.
        if (button->text().toStdString() == text && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            waitForStoreWork();
            return;
        }
    }
    FAIL() << "no button " << text;
}

void MainScreenTest::awaitFlow(QCoro::Task<>& flow) {
    // A flow that is not done after five seconds fails the test but does not stop it.
    EXPECT_TRUE(QTest::qWaitFor([&flow] { return flow.isReady(); }, 5000));
    waitForStoreWork();
}

void MainScreenTest::waitForStoreWork() {
    // Without a window there is nothing to wait for. The wait keeps the event loop running, which
    // lets finished work report back.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !window || !window->registerController().hasStoreWorkInFlight(); }, 10000))
        << "the window's store work did not come back";
}

void MainScreenTest::letEventsRun() {
    waitForStoreWork();
    // One event may post another, so a single pass could stop halfway through a chain. Store work
    // started during these rounds is not waited for.
    for (int round = 0; round < 12; ++round) {
        QCoreApplication::processEvents();
    }
}

std::optional<std::string> MainScreenTest::storedClr(const std::string& transactionId) {
    SQLite::Statement query(LocalDbService::database(),
                            "SELECT clr FROM transactions WHERE id = ?");
    query.bind(1, transactionId);
    // A missing row fails here; a row whose flag is NULL is a valid result and comes back as
    // nullopt.
    EXPECT_TRUE(query.executeStep());
    if (query.getColumn(0).isNull()) {
        return std::nullopt;
    }
    return query.getColumn(0).getString();
}

std::int64_t MainScreenTest::storedBalance(const std::string& transactionId) {
    return queryInteger("SELECT balance FROM transactions WHERE id = '" + transactionId + "'");
}

std::int64_t MainScreenTest::storedAccountBalance(const std::string& accountId) {
    return queryInteger("SELECT current_balance FROM accounts WHERE id = '" + accountId + "'");
}

bool MainScreenTest::isStoredDeleted(const std::string& transactionId) {
    // Deletion is read as a flag on the row, which stays in the table.
    return queryInteger("SELECT is_deleted FROM transactions WHERE id = '" + transactionId + "'") ==
           1;
}
