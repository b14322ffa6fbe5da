// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/flows/exclusive_flag.h"

#include <QObject>
#include <cstddef>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class FlowHost;
class RegisterController;

// Sync runs from the window, at start-up, after unlocking and from the "Sync" button, one at a
// time, each ending with its status report; and how far a run's download has got, for the page.
class SyncRunner : public QObject {
    Q_OBJECT
public:
    using DownloadProgress = std::pair<std::size_t, std::size_t>; // rows written of the total

    SyncRunner(FlowHost& host, RegisterController& registerController);

    bool isRunning() const { return running.isTaken(); }
    const std::optional<DownloadProgress>& downloadProgress() const { return progress; }

    // A run when both switches allow it; errors are only logged.
    QCoro::Task<> runStartupSync();
    // The same from the button, which says why when it does not run.
    QCoro::Task<> runManualSync();
    // Uploads and downloads, then reloads the register and shows the report; returns at once
    // while another run is under way.
    QCoro::Task<> syncServerToLocal();

private:
    // Gives the run's mark back and redraws the page without it.
    void endRun(ExclusiveFlag::Hold& run);
    // Uploads and downloads when both switches allow it; true when that ended without error.
    QCoro::Task<bool> runSyncStep();

    FlowHost& host;
    RegisterController& registerController;
    ExclusiveFlag running;
    std::optional<DownloadProgress> progress;
};
