// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>
#include <memory>
#include <qcoro/qcorotask.h>

class AutomaticSync;
class FlowHost;
class LockScreen;
class OwnerFlows;
class QDragEnterEvent;
class QDropEvent;
class QStackedLayout;
class RegisterController;
class RegisterPage;
class SettingsFlow;
class SyncRunner;
class TransientMessageBar;
class WindowFlowHost;

// The program's only window: a spinner while it starts, the lock screen while it is locked, and
// otherwise the register page. Its parts own their state and flows (the register, the sync runs,
// the owner's flows, the settings); the window wires their pages' signals to them, and every
// change to what is shown goes through refresh(), which draws the pages from their state.
class MainScreen : public QWidget {
    Q_OBJECT
public:
    explicit MainScreen(QWidget* parent = nullptr);
    ~MainScreen() override;

    // The window's parts, for the tests and benchmarks that drive them.
    FlowHost& flowHost() const;
    RegisterController& registerController() const { return *registerFlows; }
    SyncRunner& syncRunner() const { return *syncRuns; }
    OwnerFlows& ownerFlows() const { return *ownerFlow; }
    SettingsFlow& settingsFlow() const { return *settings; }
    AutomaticSync& automaticSync() const { return *automaticRuns; }

protected:
    // A file dropped on the register page opens the import wizard for it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectRegisterPage();
    void connectLockScreen();
    // Reads the settings and the owner, then shows the register or the lock screen.
    QCoro::Task<> initializeApp();
    void refresh();

    QStackedLayout* pages = nullptr;
    QWidget* startingPage = nullptr;
    LockScreen* lockedPage = nullptr;
    RegisterPage* registerPage = nullptr;
    TransientMessageBar* messageBar = nullptr;
    bool isInitialized = false;
    // Declared before the parts, which use it until they go.
    std::unique_ptr<WindowFlowHost> host;
    std::unique_ptr<RegisterController> registerFlows;
    std::unique_ptr<SyncRunner> syncRuns;
    std::unique_ptr<OwnerFlows> ownerFlow;
    std::unique_ptr<SettingsFlow> settings;
    std::unique_ptr<AutomaticSync> automaticRuns;
};
