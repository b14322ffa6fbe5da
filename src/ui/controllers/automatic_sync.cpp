// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/controllers/automatic_sync.h"

#include "common/dev_log.h"
#include "ui/controllers/sync_runner.h"
#include "ui/flow_launcher.h"
#include "ui/flows/app_state_checks.h"

#include <QTimer>

AutomaticSync::AutomaticSync(SyncRunner& runner, std::function<bool()> windowAllowsRun,
                             AutomaticSyncDelays delays)
    : runner(runner)
    , windowAllowsRun(std::move(windowAllowsRun))
    , delays(delays)
    , afterChangeTimer(new QTimer(this))
    , periodicTimer(new QTimer(this)) {
    // Tests find the timers by these names and let their time pass at once.
    afterChangeTimer->setObjectName(QStringLiteral("automaticSyncAfterChangeTimer"));
    periodicTimer->setObjectName(QStringLiteral("automaticSyncPeriodicTimer"));
    afterChangeTimer->setSingleShot(true);
    // Started again after every run, so that a long run or the button resets the count.
    periodicTimer->setSingleShot(true);
    connect(afterChangeTimer, &QTimer::timeout, this, [this] { runDue(Reason::change); });
    connect(periodicTimer, &QTimer::timeout, this, [this] { runDue(Reason::time); });
    // Queued: the run that ended finishes its own steps before the next one begins.
    connect(&runner, &SyncRunner::runEnded, this, &AutomaticSync::afterRun, Qt::QueuedConnection);
}

void AutomaticSync::start() {
    started = true;
    periodicTimer->start(delays.between);
}

void AutomaticSync::changeWritten() {
    if (started) {
        afterChangeTimer->start(delays.afterChange);
    }
}

bool AutomaticSync::settingsAllowRun() const {
    try {
        return allowsAutomaticSyncRun();
    } catch (const std::exception& error) {
        devLog(std::string("Automatic sync: reading the settings failed: ") + error.what());
        return false;
    }
}

void AutomaticSync::runDue(Reason reason) {
    // This run uploads every change so far.
    afterChangeTimer->stop();
    if (runner.isRunning()) {
        // A change may have come after the running upload read the queue; the time is counted
        // again from the run's end anyway.
        runAfterCurrent = runAfterCurrent || reason == Reason::change;
        return;
    }
    if (!windowAllowsRun() || !settingsAllowRun()) {
        periodicTimer->start(delays.between);
        return;
    }
    launchFlow(runner.runAutomaticSync(), "automatic sync");
}

void AutomaticSync::afterRun() {
    if (!started) {
        return;
    }
    periodicTimer->start(delays.between);
    if (runAfterCurrent && !runner.isRunning()) {
        runAfterCurrent = false;
        runDue(Reason::change);
    }
}
