// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/register_columns.h"
#include "services/store_thread/store_thread.h"
#include "store_fixture.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/owner_flows.h"
#include "ui/controllers/register_controller.h"
#include "ui/controllers/settings_flow.h"
#include "ui/controllers/sync_runner.h"
#include "ui/main_screen.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <future>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QListView;
class QTableView;

// The child of `parent` with this object name (null when there is none).
template <typename Widget> Widget* child(const QObject* parent, const char* objectName) {
    return parent ? parent->findChild<Widget*>(QString::fromLatin1(objectName)) : nullptr;
}

// One register row to arrange, with the values a test cares about.
struct RowSpec {
    std::string id;
    std::string accountId;
    std::string date = "2024-01-01";
    std::string payee = "Payee";
    std::optional<std::string> category;
    std::int64_t amount = 0;
    std::int64_t balance = 0;
    std::string createdAt = "2024-01-01T10:00:00.000";
    std::optional<std::string> clr;
    std::optional<std::string> comment;
    bool synced = true;
    // A transfer row: the other account's id and name, and the pair's group.
    std::optional<std::string> transferAccountId;
    std::optional<std::string> transferName;
    std::optional<std::string> transferGroupId;
};

// Holds the store thread from when it is made until it goes, so that a test can look at the window
// between two reads.
class StoreThreadGate {
public:
    StoreThreadGate() {
        storeThreadPool().start([opened = opened.get_future().share()] { opened.wait(); });
    }
    ~StoreThreadGate() { open(); }
    StoreThreadGate(const StoreThreadGate&) = delete;
    StoreThreadGate& operator=(const StoreThreadGate&) = delete;

    void open() {
        if (!isOpen) {
            isOpen = true;
            opened.set_value();
        }
    }

private:
    std::promise<void> opened;
    bool isOpen = false;
};

// A fresh store and the real main window over it, shown offscreen. The helpers act as a user
// would (click, read labels) and wait for flows to finish. Texts come back as std::string.
class MainScreenTest : public StoreTest {
protected:
    void TearDown() override;
    // As the store's, once the window's store work is back and the store threads have closed
    // their connections: one of them could still be writing into the folder that goes.
    void resetDatabase();

    // ---- Arranging the store ----
    void addRegisterRow(const RowSpec& row);
    void setAccountBalance(const std::string& accountId, std::int64_t cents);

    // ---- The window ----
    MainScreen& openWindow();
    template <typename Widget> Widget* find(const char* objectName) const {
        auto* widget = window->findChild<Widget*>(QString::fromLatin1(objectName));
        EXPECT_NE(widget, nullptr) << objectName;
        return widget;
    }
    std::string labelText(const char* objectName) const;
    QColor labelColor(const char* objectName) const;
    bool isShown(const char* objectName) const;
    QAbstractButton* toolbarButton(const char* objectName) const;

    // ---- Account panel ----
    QListView* accountList() const;
    std::vector<std::string> accountTileNames() const;
    std::string accountTileBalance(int index) const;
    void clickAccountTile(int index);

    // ---- Register table ----
    QTableView* registerTable() const;
    int registerRowCount() const;
    std::string cellText(int row, RegisterColumn column) const;
    QVariant cellData(int row, RegisterColumn column, int role) const;
    QColor rowBackground(int row) const;
    void clickRow(int row);
    // For a test that holds the store thread: clickRow waits for the window's store work.
    void clickRowWithoutWaiting(int row);
    void clickClearedBox(int row);
    int scrollOffset() const;
    int maximumScrollOffset() const;

    // ---- Dialogs and flows ----
    // The open dialog with this object name; null when none is shown.
    QDialog* shownDialog(const char* objectName) const;
    void clickButton(QWidget* parent, std::string_view text);
    // Runs the event loop until the flow has finished (five seconds at most).
    void awaitFlow(QCoro::Task<>& flow);
    // Waits until the store work the window started (reads, changes) has come back and is shown.
    void waitForStoreWork();
    // Lets queued work (store work, scrolling after the next frame) run.
    void letEventsRun();

    // ---- Reading the store ----
    std::optional<std::string> storedClr(const std::string& transactionId);
    std::int64_t storedBalance(const std::string& transactionId);
    std::int64_t storedAccountBalance(const std::string& accountId);
    bool isStoredDeleted(const std::string& transactionId);

    std::unique_ptr<MainScreen> window;
};
