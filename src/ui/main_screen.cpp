// The window's pages, its display state and its start-up.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "common/text.h"
#include "rules/owner_state.h"
#include "rules/register_texts.h"
#include "services/store/local_db_service.h"
#include "ui/account_panel.h"
#include "ui/busy_indicator.h"
#include "ui/lock_screen.h"
#include "ui/register_header_strip.h"
#include "ui/register_table_model.h"
#include "ui/register_table_view.h"
#include "ui/register_toolbar.h"
#include "ui/theme.h"
#include "ui/title_bar.h"
#include "ui/transient_message_bar.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

MainScreen::MainScreen(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mainScreen"));
    setWindowTitle(toQString(appTitle));
    // A comfortable register, but never larger than the screen the window opens on.
    resize(QSize(1280, 800).boundedTo(screen()->availableGeometry().size()));

    pages = new QStackedLayout(this);
    startingPage = buildStartingPage();
    lockedPage = buildLockedScreen();
    registerPage = buildRegisterPage();
    pages->addWidget(startingPage);
    pages->addWidget(lockedPage);
    pages->addWidget(registerPage);
    messageBar = new TransientMessageBar(this);

    try {
        state.accountsLoad =
            AsyncLoad<std::vector<Account>>::loaded(LocalDbService::getLocalAccounts());
    } catch (const std::exception& error) {
        state.accountsLoad = AsyncLoad<std::vector<Account>>::failed(error.what());
    }
    refresh();
    initializeApp();
}

MainScreen::~MainScreen() = default;

QWidget* MainScreen::buildStartingPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new BusyIndicator(40, toQColor(primaryColor), page), 0, Qt::AlignCenter);
    return page;
}

QWidget* MainScreen::buildRegisterPage() {
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("registerPage"));
    page->setFocusPolicy(Qt::StrongFocus);

    titleBar = new TitleBar(page);
    accountPanel = new AccountPanel(page);
    headerStrip = new RegisterHeaderStrip(page);
    registerModel = new RegisterTableModel(this);
    registerTable = new RegisterTableView(page, registerModel);
    toolbar = new RegisterToolbar(page);

    auto* registerColumn = new QVBoxLayout();
    registerColumn->setSpacing(0);
    registerColumn->addWidget(headerStrip);
    registerColumn->addWidget(registerTable, 1);
    registerColumn->addWidget(toolbar);
    auto* body = new QHBoxLayout();
    body->setSpacing(0);
    body->addWidget(accountPanel);
    body->addLayout(registerColumn, 1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar);
    layout->addLayout(body, 1);

    connect(accountPanel, &AccountPanel::accountClicked, this, &MainScreen::onAccountClicked);
    connect(registerTable, &RegisterTableView::rowClicked, this, &MainScreen::onRowClicked);
    connect(registerTable, &RegisterTableView::clearedBoxClicked, this,
            &MainScreen::onClearedBoxClicked);
    connect(toolbar, &RegisterToolbar::newClicked, this, [this] { showTransactionDialog(); });
    connect(toolbar, &RegisterToolbar::editClicked, this,
            [this] { showTransactionDialog(state.selectedTransaction); });
    connect(toolbar, &RegisterToolbar::deleteClicked, this, [this] { confirmDeleteTransaction(); });
    connect(toolbar, &RegisterToolbar::currentSearchClicked, this,
            [this] { showTransactionSearchDialog(); });
    connect(toolbar, &RegisterToolbar::allSearchClicked, this,
            [this] { showTransactionSearchDialog(true); });
    connect(toolbar, &RegisterToolbar::settingsClicked, this, [this] { showSettingsDialog(); });
    connect(toolbar, &RegisterToolbar::syncClicked, this, [this] { runManualSync(); });

    // Ctrl+N belongs to the register page: it reaches it wherever the focus is inside the page,
    // and never the lock screen, the start-up spinner or a dialog.
    auto* newTransaction = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), page);
    newTransaction->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newTransaction, &QShortcut::activated, this, [this] { showTransactionDialog(); });
    return page;
}

void MainScreen::refresh() {
    QWidget* shown = !state.isInitialized ? startingPage
                     : !state.isUnlocked  ? lockedPage
                                          : registerPage;
    if (shown == registerPage) {
        refreshRegisterPage();
    }
    drawLockScreen(); // also once hidden: an unlock empties its field
    if (pages->currentWidget() != shown) {
        pages->setCurrentWidget(shown);
        if (shown == registerPage) {
            registerPage->setFocus(Qt::OtherFocusReason);
        } else if (shown == lockedPage) {
            lockedPage->focusPasswordField();
        }
    }
}

QCoro::Task<> MainScreen::initializeApp() {
    bool unlocked = true;
    try {
        loadSettings();
        loadCurrentUserName();
        const bool ownerConfigured = hasConfiguredAccountOwner();
        const bool requirePassword =
            requiresPasswordOnOpen(LocalDbService::getAppState("require_password_on_open"));
        unlocked = opensUnlocked(ownerConfigured, requirePassword);
    } catch (const std::exception& error) {
        // The window keeps showing the start-up spinner.
        devLog(std::string("STARTUP: reading the app state failed: ") + error.what());
        co_return;
    }
    state.isUnlocked = unlocked;
    state.isInitialized = true;
    refresh();
    if (state.isUnlocked) {
        co_await runStartupSync();
    }
}

void MainScreen::loadSettings() {
    const auto settings = readDisplaySettings(
        [](const std::string& key) { return LocalDbService::getAppState(key); });
    state.rowColorTheme = settings.rowColorTheme;
    state.registerFontSize = settings.registerFontSize;
    state.columnWidthWeights = settings.columnWidthWeights;
    refresh();
}

void MainScreen::loadCurrentUserName() {
    state.currentUserName = trimmed(LocalDbService::getAppState("user_id").value_or(""));
    refresh();
}

bool MainScreen::hasConfiguredAccountOwner() const {
    const auto ownerUuid = LocalDbService::getAppState("account_owner_uuid");
    const auto ownerPassword = LocalDbService::getAppState("user_password");
    return isAccountOwnerConfigured(ownerUuid, ownerPassword);
}

bool MainScreen::isUserSyncEnabled() const {
    return allowsUserSync(LocalDbService::getAppState("user_sync_enabled"));
}

void MainScreen::showTransientMessage(const QString& text) {
    messageBar->showMessage(text);
}
