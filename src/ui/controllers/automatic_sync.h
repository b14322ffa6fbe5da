// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <chrono>
#include <functional>

class QTimer;
class SyncRunner;

// How long the automatic runs wait: the quiet time after the last change, so that a burst of
// changes makes one run, and the time between two runs when nothing changes.
struct AutomaticSyncDelays {
    std::chrono::milliseconds afterChange = std::chrono::seconds(5);
    std::chrono::milliseconds between = std::chrono::minutes(5);
};

// The sync runs nobody asks for while the window is open: one a quiet moment after the last
// change, and one every few minutes after the last run of any kind (SyncRunner::runAutomaticSync,
// which reports to the header strip, never in a dialog). Never beside another run: a change's run
// that falls due meanwhile follows it. None while the window says no (locked, or a flow that owns
// sync is open) or the settings turn automatic runs off.
class AutomaticSync : public QObject {
    Q_OBJECT
public:
    AutomaticSync(SyncRunner& runner, std::function<bool()> windowAllowsRun,
                  AutomaticSyncDelays delays);

    // Begins the periodic runs; the window calls it once it has read its settings.
    void start();
    // A change was written: a run a quiet moment after the last one.
    void changeWritten();

private:
    enum class Reason { change, time };
    void runDue(Reason reason);
    void afterRun();
    bool settingsAllowRun() const;

    SyncRunner& runner;
    std::function<bool()> windowAllowsRun;
    AutomaticSyncDelays delays;
    QTimer* afterChangeTimer;
    QTimer* periodicTimer;
    bool started = false;
    bool runAfterCurrent = false;
};
