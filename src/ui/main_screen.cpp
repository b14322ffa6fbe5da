// SPDX-License-Identifier: GPL-3.0-or-later
// The window's pages, the wiring of their signals to the parts that own the flows, and start-up.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "common/text.h"
#include "rules/owner_forms.h"
#include "rules/register_texts.h"
#include "ui/account_tools/account_tools.h"
#include "ui/busy_indicator.h"
#include "ui/controllers/automatic_sync.h"
#include "ui/controllers/owner_flows.h"
#include "ui/controllers/register_controller.h"
#include "ui/controllers/settings_flow.h"
#include "ui/controllers/sync_runner.h"
#include "ui/flow_launcher.h"
#include "ui/flows/window_flow_host.h"
#include "ui/lock_screen.h"
#include "ui/register_page.h"
#include "ui/theme.h"
#include "ui/transient_message_bar.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Holds one page for each state of the program in a stacked layout and lets refresh() choose
// between them. Signals from the pages go to the controller and flow objects made in the
// constructor; longer work is started as a coroutine through launchFlow() with a label. The host
// is given refresh() as a callback, so flows can have the window redrawn, and refresh() reads the
// current state from those objects. initializeApp() sets isInitialized once the settings and the
// owner have been read, and that is what lets refresh() leave the starting page.
QWidget* buildStartingPage(QWidget* window) {
    auto* page = new QWidget(window);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new BusyIndicator(40, toQColor(primaryColor), page), 0, Qt::AlignCenter);
    return page;
}

// The one local file a drop carries; none for anything else.
std::optional<QString> droppedFile(const QMimeData* data) {
    // The size test must come before constFirst(), which may not be called on an empty list. Two
    // files, or a single web link, give no result.
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().constFirst().isLocalFile()) {
        return std::nullopt;
    }
    return data->urls().constFirst().toLocalFile();
}

} // namespace

// The pages come first because the controller takes the register page by reference, and the
// signals are connected once both ends exist. Start-up is launched last, when all the parts it
// uses are made.
MainScreen::MainScreen(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mainScreen"));
    setWindowTitle(toQString(appTitle));
    setAcceptDrops(true);
    // A comfortable register, but never larger than the screen the window opens on.
    resize(QSize(1280, 800).boundedTo(screen()->availableGeometry().size()));

    // A stacked layout makes the first widget added its current one, so the starting page is
    // already in front before refresh() first runs.
    pages = new QStackedLayout(this);
    startingPage = buildStartingPage(this);
    lockedPage = new LockScreen(this);
    registerPage = new RegisterPage(this);
    pages->addWidget(startingPage);
    pages->addWidget(lockedPage);
    pages->addWidget(registerPage);
    messageBar = new TransientMessageBar(this);

    // The settings are made after the host; the formats are asked for only once flows run.
    host = std::make_unique<WindowFlowHost>(
        *this, *messageBar, [this] { refresh(); },
        [this]() -> const DisplayFormats& { return settings->display().formats; });
    // Each part takes references to ones made above it, so these lines cannot be reordered freely.
    registerFlows = std::make_unique<RegisterController>(*host, *registerPage);
    syncRuns = std::make_unique<SyncRunner>(*host, *registerFlows);
    ownerFlow = std::make_unique<OwnerFlows>(*host, *registerFlows, *syncRuns);
    settings = std::make_unique<SettingsFlow>(*host, *registerFlows, *ownerFlow);
    automaticRuns = std::make_unique<AutomaticSync>(
        *syncRuns,
        [this] {
            // False until start-up has finished, while the program is locked, and while a flow has
            // the sync to itself.
            return isInitialized && ownerFlow->isUnlocked() && !ownerFlow->isSyncOwnedByAFlow();
        },
        AutomaticSyncDelays{});
    connect(registerFlows.get(), &RegisterController::changeWritten, automaticRuns.get(),
            &AutomaticSync::changeWritten);
    connectRegisterPage();
    connectLockScreen();

    // refresh() reads the lock screen view even while the starting page is shown, so ownerFlow
    // must exist by now.
    refresh();
    // A QCoro task begins running when it is called, so the settings and the owner are read before
    // this constructor returns. Control comes back at the task's first suspension, which can come
    // no earlier than the start-up sync.
    launchFlow(initializeApp(), "start-up");
}

// The parts go before the pages and dialogs: a flow still finishing after the window closed
// finds them gone.
MainScreen::~MainScreen() = default;

FlowHost& MainScreen::flowHost() const {
    return *host;
}

void MainScreen::connectRegisterPage() {
    // As the context object of the connections it receives, the controller ends them when it is
    // destroyed, so the lambdas do not use this pointer after that.
    RegisterController* shown = registerFlows.get();
    connect(registerPage, &RegisterPage::accountChosen, shown, &RegisterController::selectAccount);
    connect(registerPage, &RegisterPage::rowChosen, shown, &RegisterController::chooseRow);
    connect(registerPage, &RegisterPage::clearedMarkToggled, shown,
            &RegisterController::toggleTransactionCleared);
    connect(registerPage, &RegisterPage::addAccountRequested, shown,
            [shown] { launchFlow(shown->addAccount(), "new account"); });
    connect(registerPage, &RegisterPage::quickFilterChanged, shown,
            [shown](const QString& text) { shown->setQuickFilterText(text.toStdString()); });
    connect(registerPage, &RegisterPage::newRequested, shown,
            [shown] { launchFlow(shown->showTransactionDialog(), "new transaction"); });
    connect(registerPage, &RegisterPage::editRequested, shown, [shown] {
        // The same dialog serves both requests: without an argument it is for a new transaction,
        // with a row it edits that one. The selection is read when the signal arrives, not when
        // the connection is made.
        launchFlow(shown->showTransactionDialog(shown->page().selectedRow()), "edit transaction");
    });
    connect(registerPage, &RegisterPage::deleteRequested, shown,
            [shown] { launchFlow(shown->confirmDeleteTransaction(), "delete transaction"); });

    // The dialogs below need the host as well as the controller. The lambdas capture its plain
    // pointer, so the host must not be replaced once these connections are made.
    FlowHost* flows = host.get();
    connect(registerPage, &RegisterPage::currentSearchRequested, shown, [flows, shown] {
        launchFlow(showTransactionSearchDialog(*flows, *shown), "current-account search");
    });
    connect(registerPage, &RegisterPage::allSearchRequested, shown, [flows, shown] {
        // The extra argument is the only difference from the current-account search above.
        launchFlow(showTransactionSearchDialog(*flows, *shown, true), "all-account search");
    });
    connect(registerPage, &RegisterPage::reconcileRequested, shown,
            [flows, shown] { launchFlow(showReconcileDialog(*flows, *shown), "reconcile"); });
    connect(registerPage, &RegisterPage::importRequested, shown,
            [flows, shown] { launchFlow(showImportWizard(*flows, *shown), "import"); });
    connect(registerPage, &RegisterPage::exportRequested, shown,
            [flows, shown] { launchFlow(showExportDialog(*flows, *shown), "export"); });
    connect(registerPage, &RegisterPage::reportsRequested, shown,
            [flows, shown] { launchFlow(showReportsWindow(*flows, *shown), "reports"); });
    connect(registerPage, &RegisterPage::printRequested, shown,
            [flows, shown, display = settings.get()] {
                // The weights are fetched at each print request, so the dialog gets the settings'
                // values of that moment.
                launchFlow(showPrintDialog(*flows, *shown, display->display().columnWidthWeights),
                           "print");
            });

    connect(registerPage, &RegisterPage::columnWeightsDragged, settings.get(),
            &SettingsFlow::keepColumnWeights);
    connect(registerPage, &RegisterPage::settingsRequested, settings.get(),
            [display = settings.get()] { launchFlow(display->showSettingsDialog(), "settings"); });
    connect(registerPage, &RegisterPage::syncRequested, syncRuns.get(),
            [runs = syncRuns.get()] { launchFlow(runs->runManualSync(), "manual sync"); });
    connect(registerPage, &RegisterPage::syncErrorDismissed, syncRuns.get(),
            &SyncRunner::dismissSyncError);
    connect(
        registerPage, &RegisterPage::supersededChangesRequested, syncRuns.get(),
        [runs = syncRuns.get()] { launchFlow(runs->showSupersededChanges(), "replaced changes"); });
}

// Typed text makes a round trip: each edit goes to OwnerFlows, and refresh() draws the field from
// lockScreenView(). unlockApp() is given no password here, so it depends on the edits having been
// passed on first.
void MainScreen::connectLockScreen() {
    OwnerFlows* owner = ownerFlow.get();
    connect(lockedPage, &LockScreen::passwordEdited, owner,
            [owner](const QString& text) { owner->editLockPassword(text.toStdString()); });
    connect(lockedPage, &LockScreen::passwordShownChanged, owner, &OwnerFlows::showLockPassword);
    connect(lockedPage, &LockScreen::unlockRequested, owner,
            [owner] { launchFlow(owner->unlockApp(), "unlock"); });
    connect(lockedPage, &LockScreen::resetPasswordRequested, owner,
            [owner] { launchFlow(owner->showForgotPasswordDialog(), "password recovery"); });
}

// Redraws the window from the state the parts report. It can be called at any time after the
// constructor has made them, and repeating it with unchanged state keeps the page and the focus as
// they are.
void MainScreen::refresh() {
    // isInitialized is tested first, so an owner state not yet read cannot bring up another page.
    // Once it is set, a locked program gives lockedPage and an unlocked one registerPage. The cast
    // gives the two page types a common pointer type, which the conditional operator needs.
    QWidget* shown = !isInitialized             ? startingPage
                     : !ownerFlow->isUnlocked() ? static_cast<QWidget*>(lockedPage)
                                                : registerPage;
    if (shown == registerPage) {
        // Must precede the page() call below, so that the content drawn is already that of the
        // account selected here.
        registerFlows->selectFirstAccountIfNone();
        registerPage->showContent({.page = registerFlows->page(),
                                   .display = settings->display(),
                                   .currentUserName = ownerFlow->currentUserName(),
                                   .syncSetUp = ownerFlow->isOwnerConfigured(),
                                   .isSyncing = syncRuns->isRunning(),
                                   .isStoreBusy = registerFlows->isStoreBusy(),
                                   .downloadProgress = syncRuns->downloadProgress(),
                                   .syncNotice = syncRuns->notices().shown()});
    }
    // Also once hidden: an unlock empties its field.
    const OwnerFlows::LockScreenView& lock = ownerFlow->lockScreenView();
    lockedPage->showPassword(QString::fromStdString(lock.passwordField), lock.showPassword);
    lockedPage->showNote(lock.passwordUnreadable
                             ? std::optional(toQString(unreadableOwnerPasswordNote))
                             : std::nullopt);
    lockedPage->showResetOffered(!lock.localLock);
    // Focus moves only when the page changes. Doing it on each refresh would take the focus away
    // from whatever the user is working in on the same page.
    if (pages->currentWidget() != shown) {
        pages->setCurrentWidget(shown);
        if (shown == registerPage) {
            registerPage->setFocus(Qt::OtherFocusReason);
        } else if (shown == lockedPage) {
            lockedPage->focusPasswordField();
        }
    }
}

// Reads the stored state, opens the right page and then starts syncing. If a read throws, the
// early return leaves isInitialized unset and the automatic runs unstarted, so later refreshes
// stay on the starting page.
QCoro::Task<> MainScreen::initializeApp() {
    try {
        settings->loadSettings();
        ownerFlow->readOwnerAtStart();
    } catch (const std::exception& error) {
        // The window keeps showing the start-up spinner.
        devLog(std::string("STARTUP: reading the app state failed: ") + error.what());
        co_return;
    }
    // Set after both reads have succeeded and before refresh(), which would otherwise pick the
    // starting page again.
    isInitialized = true;
    refresh();
    automaticRuns->start();
    if (ownerFlow->isUnlocked()) {
        // Outside the try block, so an exception from the sync goes to the task held by
        // launchFlow() and is not logged as a failure to read the state. A program that starts
        // locked skips this sync.
        co_await syncRuns->runStartupSync();
    }
}

void MainScreen::dragEnterEvent(QDragEnterEvent* event) {
    // A drag that is not accepted on entering gets no drop event, so the user sees at once that
    // the file cannot be dropped here.
    if (pages->currentWidget() == registerPage && droppedFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void MainScreen::dropEvent(QDropEvent* event) {
    const auto fileName = droppedFile(event->mimeData());
    // Tested again because the page can change between the drag entering and the drop, for
    // instance if the program is locked meanwhile.
    if (pages->currentWidget() != registerPage || !fileName) {
        return;
    }
    event->acceptProposedAction();
    // Opens the same wizard as the register's import request, with the file already given.
    launchFlow(showImportWizard(*host, *registerFlows, *fileName), "import of a dropped file");
}
