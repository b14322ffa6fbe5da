// The window's pages, its display state and its start-up.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "common/text.h"
#include "models/app_state_keys.h"
#include "rules/owner_state.h"
#include "rules/register_texts.h"
#include "services/store/local_db_service.h"
#include "services/store/password_protection.h"
#include "ui/busy_indicator.h"
#include "ui/flow_launcher.h"
#include "ui/lock_screen.h"
#include "ui/register_page.h"
#include "ui/theme.h"
#include "ui/transient_message_bar.h"

#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

MainScreen::MainScreen(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mainScreen"));
    setWindowTitle(toQString(appTitle));
    setAcceptDrops(true);
    // A comfortable register, but never larger than the screen the window opens on.
    resize(QSize(1280, 800).boundedTo(screen()->availableGeometry().size()));

    pages = new QStackedLayout(this);
    startingPage = buildStartingPage();
    lockedPage = buildLockedScreen();
    registerPage = new RegisterPage(this);
    connectRegisterPage();
    pages->addWidget(startingPage);
    pages->addWidget(lockedPage);
    pages->addWidget(registerPage);
    messageBar = new TransientMessageBar(this);
    // Waits shorter than this pass without the busy indicator flickering up.
    storeBusyDelay = new QTimer(this);
    storeBusyDelay->setSingleShot(true);
    storeBusyDelay->setInterval(100);
    connect(storeBusyDelay, &QTimer::timeout, this, &MainScreen::showStoreBusyIfStillWorking);

    try {
        state.page.putAccounts(LocalDbService::getLocalAccounts());
    } catch (const std::exception& error) {
        state.page.accountsFailed(error.what());
    }
    refresh();
    launchFlow(initializeApp(), "start-up");
}

MainScreen::~MainScreen() = default;

QWidget* MainScreen::buildStartingPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new BusyIndicator(40, toQColor(primaryColor), page), 0, Qt::AlignCenter);
    return page;
}

void MainScreen::connectRegisterPage() {
    connect(registerPage, &RegisterPage::accountChosen, this, &MainScreen::selectAccount);
    connect(registerPage, &RegisterPage::rowChosen, this, [this](const RegisterTransaction& row) {
        state.page.chooseRow(row);
        refresh();
    });
    connect(registerPage, &RegisterPage::clearedMarkToggled, this,
            &MainScreen::toggleTransactionCleared);
    connect(registerPage, &RegisterPage::newRequested, this,
            [this] { launchFlow(showTransactionDialog(), "new transaction"); });
    connect(registerPage, &RegisterPage::editRequested, this, [this] {
        launchFlow(showTransactionDialog(state.page.selectedRow()), "edit transaction");
    });
    connect(registerPage, &RegisterPage::deleteRequested, this,
            [this] { launchFlow(confirmDeleteTransaction(), "delete transaction"); });
    connect(registerPage, &RegisterPage::currentSearchRequested, this,
            [this] { launchFlow(showTransactionSearchDialog(), "current-account search"); });
    connect(registerPage, &RegisterPage::allSearchRequested, this,
            [this] { launchFlow(showTransactionSearchDialog(true), "all-account search"); });
    connect(registerPage, &RegisterPage::reconcileRequested, this,
            [this] { launchFlow(showReconcileDialog(), "reconcile"); });
    connect(registerPage, &RegisterPage::settingsRequested, this,
            [this] { launchFlow(showSettingsDialog(), "settings"); });
    connect(registerPage, &RegisterPage::syncRequested, this,
            [this] { launchFlow(runManualSync(), "manual sync"); });
    connect(registerPage, &RegisterPage::importRequested, this,
            [this] { launchFlow(showImportWizard(), "import"); });
    connect(registerPage, &RegisterPage::addFirstAccountRequested, this,
            &MainScreen::addFirstAccount);
    connect(registerPage, &RegisterPage::exportRequested, this,
            [this] { launchFlow(showExportDialog(), "export"); });
    connect(registerPage, &RegisterPage::reportsRequested, this,
            [this] { launchFlow(showReportsWindow(), "reports"); });
    connect(registerPage, &RegisterPage::printRequested, this,
            [this] { launchFlow(showPrintDialog(), "print"); });
}

void MainScreen::refresh() {
    QWidget* shown = !state.isInitialized ? startingPage
                     : !state.isUnlocked  ? static_cast<QWidget*>(lockedPage)
                                          : registerPage;
    if (shown == registerPage) {
        selectFirstAccountIfNone();
        registerPage->showContent({.page = state.page,
                                   .display = state.display,
                                   .currentUserName = state.currentUserName,
                                   .isSyncing = state.isSyncing,
                                   .isStoreBusy = state.isStoreBusy,
                                   .downloadProgress = state.downloadProgress});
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
        const bool requirePassword =
            requiresPasswordOnOpen(LocalDbService::getAppState(AppStateKey::requirePasswordOnOpen));
        unlocked = opensUnlocked(hasConfiguredAccountOwner(), requirePassword);
    } catch (const password_protection::UnreadableOwnerPassword& error) {
        devLog(std::string("STARTUP: ") + error.what());
        state.ownerPasswordUnreadable = true;
        unlocked = false;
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
    state.display = readDisplaySettings(
        [](const std::string& key) { return LocalDbService::getAppState(key); });
    refresh();
}

void MainScreen::loadCurrentUserName() {
    state.currentUserName = trimmed(LocalDbService::getAppState(AppStateKey::userId).value_or(""));
    refresh();
}

bool MainScreen::hasConfiguredAccountOwner() const {
    const auto ownerUuid = LocalDbService::getAppState(AppStateKey::accountOwnerUuid);
    const auto ownerPassword = LocalDbService::getAppState(AppStateKey::userPassword);
    return isAccountOwnerConfigured(ownerUuid, ownerPassword);
}

bool MainScreen::isUserSyncEnabled() const {
    return allowsUserSync(LocalDbService::getAppState(AppStateKey::userSyncEnabled));
}

void MainScreen::showTransientMessage(const QString& text) {
    messageBar->showMessage(text);
}
