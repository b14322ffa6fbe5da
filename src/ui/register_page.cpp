// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/register_page.h"

#include "rules/register_texts.h"
#include "services/sync/sync_status.h"
#include "ui/account_panel.h"
#include "ui/quick_filter_field.h"
#include "ui/register_header_strip.h"
#include "ui/register_table_model.h"
#include "ui/register_table_view.h"
#include "ui/register_toolbar.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

// Joins title bar, account panel, header strip, register table and toolbar into one page. Content
// flows down: showContent hands a snapshot to the children. Requests flow up: the constructor
// turns the children's signals into the page's own, and the page itself edits no account or
// transaction. It remembers the shown accounts and the kind of notice between calls, so that a
// later click can be matched to what was on screen. Scrolling is put off to the event loop and
// retried, since the row list may not be visible yet.
RegisterPage::RegisterPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("registerPage"));
    // Lets the page itself take the focus by click or Tab. The shortcuts below work only while the
    // focus is on the page or inside it.
    setFocusPolicy(Qt::StrongFocus);

    titleBar = new TitleBar(this);
    accountPanel = new AccountPanel(this);
    headerStrip = new RegisterHeaderStrip(this);
    // Must exist before the table view, whose constructor takes it.
    registerModel = new RegisterTableModel(this);
    registerTable = new RegisterTableView(this, registerModel);
    toolbar = new RegisterToolbar(this);

    auto* registerColumn = new QVBoxLayout();
    registerColumn->setSpacing(0);
    registerColumn->addWidget(headerStrip);
    registerColumn->addWidget(registerTable, 1);
    registerColumn->addWidget(toolbar);
    auto* body = new QHBoxLayout();
    body->setSpacing(0);
    body->addWidget(accountPanel);
    body->addLayout(registerColumn, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addLayout(body, 1);

    connect(accountPanel, &AccountPanel::accountClicked, this, [this](int index) {
        // The panel reports only a position. It is looked up in the list last handed to the panel,
        // which is null until accounts have been read; a position outside the list is ignored.
        if (shownAccounts && index >= 0 &&
            static_cast<std::size_t>(index) < shownAccounts->size()) {
            emit accountChosen((*shownAccounts)[static_cast<std::size_t>(index)]);
        }
    });
    connect(accountPanel, &AccountPanel::addAccountClicked, this,
            &RegisterPage::addAccountRequested);
    connect(headerStrip->quickFilter(), &QuickFilterField::textChosen, this,
            &RegisterPage::quickFilterChanged);
    connect(registerTable, &RegisterTableView::columnWeightsDragged, this,
            &RegisterPage::columnWeightsDragged);
    // The panel and the toolbar both offer an import, and both end in the same signal.
    connect(accountPanel, &AccountPanel::importClicked, this, &RegisterPage::importRequested);
    connect(headerStrip, &RegisterHeaderStrip::syncNoticeButtonClicked, this, [this] {
        // With no notice shown the optional is empty, equals neither kind, and the click does
        // nothing.
        if (shownNoticeKind == SyncNotices::Notice::Kind::error) {
            emit syncErrorDismissed();
        } else if (shownNoticeKind == SyncNotices::Notice::Kind::superseded) {
            emit supersededChangesRequested();
        }
    });
    connect(registerTable, &RegisterTableView::rowChosen, this, [this](int row) {
        // The model returns null when it has no transaction for the row, and the click is then
        // dropped.
        if (const auto* transaction = registerModel->transactionAt(row)) {
            emit rowChosen(*transaction);
        }
    });
    connect(registerTable, &RegisterTableView::clearedBoxClicked, this, [this](int row) {
        if (const auto* transaction = registerModel->transactionAt(row)) {
            emit clearedMarkToggled(*transaction);
        }
    });
    connect(registerTable, &RegisterTableView::clearedMarkKeyPressed, this, [this] {
        // The key acts on the selected transaction, while a click on the box acts on the row under
        // it, selected or not.
        if (const auto* transaction = registerModel->selectedTransaction()) {
            emit clearedMarkToggled(*transaction);
        }
    });
    connect(registerTable, &RegisterTableView::chosenRowOpened, this, [this] {
        // editRequested carries no transaction, so it is sent only while the model has a selected
        // one. The delete key follows the same rule.
        if (registerModel->selectedTransaction()) {
            emit editRequested();
        }
    });
    connect(registerTable, &RegisterTableView::rowDoubleClicked, this, [this](int row) {
        if (const auto* transaction = registerModel->transactionAt(row)) {
            // The order matters: rowChosen names the row first, so that the receiver can select it
            // before editRequested, which names none, asks to edit the selection.
            emit rowChosen(*transaction);
            emit editRequested();
        }
    });
    connect(registerTable, &RegisterTableView::chosenRowDeleteKeyPressed, this, [this] {
        if (registerModel->selectedTransaction()) {
            emit deleteRequested();
        }
    });
    connect(toolbar, &RegisterToolbar::newClicked, this, &RegisterPage::newRequested);
    // Edit and delete are passed on without a check here; showHeaderAndToolbar enables the buttons
    // only while a row is selected.
    connect(toolbar, &RegisterToolbar::editClicked, this, &RegisterPage::editRequested);
    connect(toolbar, &RegisterToolbar::deleteClicked, this, &RegisterPage::deleteRequested);
    connect(toolbar, &RegisterToolbar::currentSearchClicked, this,
            &RegisterPage::currentSearchRequested);
    connect(toolbar, &RegisterToolbar::allSearchClicked, this, &RegisterPage::allSearchRequested);
    connect(toolbar, &RegisterToolbar::reconcileClicked, this, &RegisterPage::reconcileRequested);
    connect(toolbar, &RegisterToolbar::settingsClicked, this, &RegisterPage::settingsRequested);
    connect(toolbar, &RegisterToolbar::syncClicked, this, &RegisterPage::syncRequested);
    connect(toolbar, &RegisterToolbar::importClicked, this, &RegisterPage::importRequested);
    connect(toolbar, &RegisterToolbar::exportClicked, this, &RegisterPage::exportRequested);
    connect(toolbar, &RegisterToolbar::reportsClicked, this, &RegisterPage::reportsRequested);
    connect(toolbar, &RegisterToolbar::printClicked, this, &RegisterPage::printRequested);

    // Ctrl+N belongs to the register page: it reaches it wherever the focus is inside the page,
    // and never the lock screen, the start-up spinner or a dialog.
    auto* newTransaction = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    newTransaction->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newTransaction, &QShortcut::activated, this, &RegisterPage::newRequested);
    // Ctrl+F searches the selected register, as the "Current" button does.
    auto* search = new QShortcut(QKeySequence::Find, this);
    search->setContext(Qt::WidgetWithChildrenShortcut);
    connect(search, &QShortcut::activated, this, &RegisterPage::currentSearchRequested);
}

// Takes a complete snapshot, not a difference, so a caller can repeat it after any change. The
// exceptions are loads still under way: the shown accounts and the model's rows then stay as they
// were.
void RegisterPage::showContent(const RegisterPageContent& content) {
    titleBar->setTrailingText(toQString(currentUserText(content.currentUserName)));
    showAccountPanel(content.page, content.display.formats.money);
    showHeaderAndToolbar(content);
    showRegister(content);
}

void RegisterPage::showAccountPanel(const RegisterPageState& page, const MoneyFormat& money) {
    const auto& accounts = page.accounts();
    if (accounts.isLoading()) {
        accountPanel->showLoading();
        return;
    }
    if (const auto* error = accounts.error()) {
        accountPanel->showError(toQString(accountsLoadErrorText(*error)));
        return;
    }
    // Replaced together with the list given to the panel, so that a clicked position and this list
    // match. The early returns above leave it alone.
    shownAccounts = accounts.value();
    accountPanel->showAccounts(shownAccounts, page.selectedAccountId(), money);
}

void RegisterPage::showHeaderAndToolbar(const RegisterPageContent& content) {
    const auto& account = content.page.selectedAccount();
    const auto& filter = content.page.filter();
    headerStrip->setAccountName(account ? QString::fromStdString(account->name)
                                        : toQString(noAccountSelectedText));
    const auto filterLine =
        filterLineText(filter.has_value(), content.page.matchingCount(),
                       content.page.matchingTotal(), content.display.formats.money);
    headerStrip->setFilterLine(filterLine ? std::optional(toQString(*filterLine)) : std::nullopt);
    headerStrip->setBalance(account ? std::optional(account->currentBalance) : std::nullopt,
                            content.display.formats.money);
    headerStrip->setBusy(content.isStoreBusy);
    // Safe to repeat while the user types: the field ignores this text as long as its typing pause
    // is running. The box is disabled without an account.
    headerStrip->quickFilter()->showText(QString::fromStdString(content.page.quickFilterText()),
                                         account.has_value());
    const auto& progress = content.downloadProgress;
    headerStrip->setSyncProgress(
        progress ? std::optional(toQString(downloadProgressText(progress->first, progress->second)))
                 : std::nullopt);
    // Reset on each pass, so that the button cannot act on a notice that is gone.
    shownNoticeKind.reset();
    std::optional<RegisterHeaderStrip::SyncNotice> notice;
    if (const auto& shown = content.syncNotice) {
        shownNoticeKind = shown->kind;
        // An error can only be dismissed; any other kind gets a button that shows something. The
        // strip also takes its colour from this flag.
        const bool isError = shown->kind == SyncNotices::Notice::Kind::error;
        notice = RegisterHeaderStrip::SyncNotice{.text = toQString(shown->text),
                                                 .buttonText = isError ? QStringLiteral("Dismiss")
                                                                       : QStringLiteral("Show"),
                                                 .isError = isError};
    }
    headerStrip->setSyncNotice(notice);

    // Edit and delete depend on a selected row; export, reconcile, print and the current search
    // depend only on a selected account.
    toolbar->setEditEnabled(content.page.selectedRow().has_value());
    toolbar->setDeleteEnabled(content.page.selectedRow().has_value());
    toolbar->setExportEnabled(account.has_value());
    toolbar->setReconcileEnabled(account.has_value());
    toolbar->setPrintEnabled(account.has_value());
    toolbar->setCurrentSearch(toQString(currentSearchButtonText(filter)), filter.has_value(),
                              account.has_value());
    toolbar->setSyncing(content.isSyncing);
    toolbar->setSyncShown(content.syncSetUp);
}

void RegisterPage::showRegister(const RegisterPageContent& content) {
    registerModel->setRowColorTheme(content.display.rowColorTheme);
    registerModel->setRegisterFontSize(content.display.registerFontSize);
    registerModel->setFormats(content.display.formats);
    registerTable->setColumnWidthWeights(content.display.columnWidthWeights);
    // The sync column and the toolbar's sync button follow the same setting.
    registerTable->setSyncColumnShown(content.syncSetUp);

    const auto& load = content.page.rows();
    const auto accounts = content.page.accounts().value();
    // Used only if no row load exists. An account list that was read and is empty gives
    // noAccounts; one that is not available gives none.
    RegisterLoadPhase phase =
        accounts && accounts->empty() ? RegisterLoadPhase::noAccounts : RegisterLoadPhase::none;
    std::string error;
    std::shared_ptr<const std::vector<RegisterTransaction>> rows;
    if (load) {
        rows = load->value();
        // Loading is tested first, so rows count as loaded only when the load has ended. A load
        // that has ended without rows counts as failed.
        phase = load->isLoading() ? RegisterLoadPhase::loading
                : rows            ? RegisterLoadPhase::loaded
                                  : RegisterLoadPhase::failed;
        if (const auto* message = load->error()) {
            error = *message;
        }
    }
    const auto unread = content.page.unreadRows();
    // During a load the model keeps its earlier rows instead of being emptied. In the other phases
    // it gets the new pointer, which is null unless rows were loaded.
    if (phase != RegisterLoadPhase::loading) {
        registerModel->setRows(rows, unread);
    }
    registerModel->setReconciledThrough(content.page.reconciledThrough());
    const auto& selected = content.page.selectedRow();
    // Passed as an id, because a row's position can change with the next load.
    registerModel->setSelectedTransactionId(selected ? std::optional(selected->id) : std::nullopt);
    // Counts the whole register, not just the part in memory: 200 unread before, 100 read and 50
    // unread after give 350. Without rows it is 0.
    const std::size_t rowCount = rows ? unread.before + rows->size() + unread.after : 0;
    // Comes last, so that the model already holds the matching rows when the table switches its
    // content.
    registerTable->showContent(
        registerAreaContent(phase, error, rowCount, content.page.filter().has_value()));
}

std::optional<int> RegisterPage::scrollOffset() const {
    // No value means that no row list is visible, which a caller can tell apart from a list
    // scrolled to offset 0.
    return registerTable->isRowListShown() ? std::optional(registerTable->scrollOffset())
                                           : std::nullopt;
}

void RegisterPage::scrollToBottom(int attemptsRemaining) {
    // The timer's context ends the attempt when the page is gone.
    QTimer::singleShot(0, this, [this, attemptsRemaining] {
        // Each try runs in a later turn of the event loop, which gives the list time to appear.
        // With attemptsRemaining at 2 there are up to three tries, and then it gives up silently.
        if (registerTable->isRowListShown()) {
            registerTable->jumpToBottom();
        } else if (attemptsRemaining > 0) {
            scrollToBottom(attemptsRemaining - 1);
        }
    });
}

void RegisterPage::scrollToTransaction(const std::string& id, int attemptsRemaining) {
    // The id is captured as a copy, because the caller's string may be gone by the time the timer
    // fires.
    QTimer::singleShot(0, this, [this, id, attemptsRemaining] {
        // Looked up again on each try, since the transaction may reach the model only between two
        // tries. The jump needs both a visible list and a known row.
        const auto row = registerModel->rowOfTransaction(id);
        if (registerTable->isRowListShown() && row) {
            registerTable->jumpToRow(*row);
        } else if (attemptsRemaining > 0) {
            scrollToTransaction(id, attemptsRemaining - 1);
        }
    });
}

// The counterpart of scrollOffset(): the offset waits, unchanged, until a row list is visible to
// apply it to.
void RegisterPage::restoreScrollOffset(int offset, int attemptsRemaining) {
    QTimer::singleShot(0, this, [this, offset, attemptsRemaining] {
        if (registerTable->isRowListShown()) {
            registerTable->jumpToOffset(offset);
        } else if (attemptsRemaining > 0) {
            restoreScrollOffset(offset, attemptsRemaining - 1);
        }
    });
}
