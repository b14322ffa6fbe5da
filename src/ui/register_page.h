// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "models/register_transaction.h"
#include "rules/display_settings.h"
#include "rules/register_columns.h"
#include "rules/register_page_state.h"
#include "services/sync/sync_notices.h"

#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

class AccountPanel;
class RegisterHeaderStrip;
class RegisterTableModel;
class RegisterTableView;
class RegisterToolbar;
class TitleBar;

// Everything the register page draws, handed over in one call.
struct RegisterPageContent {
    const RegisterPageState& page;
    const DisplaySettings& display;
    const std::string& currentUserName;
    // An owner is configured: the Sync column and button are shown.
    bool syncSetUp = false;
    bool isSyncing = false;
    // Store work the window awaits has taken longer than a moment.
    bool isStoreBusy = false;
    // Rows written of the total while a sync run writes its download.
    std::optional<std::pair<std::size_t, std::size_t>> downloadProgress;
    // What the sync runs left to say.
    std::optional<SyncNotices::Notice> syncNotice;
};

// The register page: the title bar, the account panel, the header strip, the register table and
// the toolbar. It draws what it is shown and reports what the user asks for; the window decides
// what happens.
class RegisterPage : public QWidget {
    Q_OBJECT
public:
    explicit RegisterPage(QWidget* parent);

    void showContent(const RegisterPageContent& content);

    // The vertical offset to come back to after a reload; none while no rows are listed.
    std::optional<int> scrollOffset() const;
    // Each acts after the next frame, trying again while the rows are not listed yet.
    void scrollToBottom(int attemptsRemaining = 5);
    void restoreScrollOffset(int offset, int attemptsRemaining = 10);
    // Brings the row with this id into the middle of the view.
    void scrollToTransaction(const std::string& id, int attemptsRemaining = 10);

signals:
    void accountChosen(const Account& account);
    void rowChosen(const RegisterTransaction& row);
    void clearedMarkToggled(const RegisterTransaction& row); // its Clr box, or Space when chosen
    void newRequested();                                     // the toolbar button and Ctrl+N
    void editRequested(); // the toolbar button, and Enter on the chosen row
    void deleteRequested();
    void currentSearchRequested();
    void allSearchRequested();
    void reconcileRequested();
    void settingsRequested();
    void syncRequested();
    void importRequested(); // the toolbar, and the account panel while there is no account
    void addAccountRequested();
    // The quick filter's text, once typing pauses.
    void quickFilterChanged(const QString& text);
    // A column's edge dragged on the header: the weights that keep the width it was left at.
    void columnWeightsDragged(const ColumnWidthWeights& weights);
    void exportRequested();
    void reportsRequested();
    void printRequested();
    // The buttons beside the sync notice: an error's, and the replaced changes'.
    void syncErrorDismissed();
    void supersededChangesRequested();

private:
    void showAccountPanel(const RegisterPageState& page, const MoneyFormat& money);
    void showHeaderAndToolbar(const RegisterPageContent& content);
    void showRegister(const RegisterPageContent& content);

    TitleBar* titleBar = nullptr;
    AccountPanel* accountPanel = nullptr;
    RegisterHeaderStrip* headerStrip = nullptr;
    RegisterTableModel* registerModel = nullptr;
    RegisterTableView* registerTable = nullptr;
    RegisterToolbar* toolbar = nullptr;
    // The accounts last shown, so a click on a tile names its account.
    std::shared_ptr<const std::vector<Account>> shownAccounts;
    std::optional<SyncNotices::Notice::Kind> shownNoticeKind;
};
