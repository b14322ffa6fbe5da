// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/sync/sync_notices.h"
#include "ui/flows/exclusive_flag.h"

#include <QObject>
#include <cstddef>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <utility>
#include <vector>

class FlowHost;
class RegisterController;

// Sync runs from the window, one at a time: at start-up, after unlocking and from the "Sync"
// button, each ending with its status report, and the quiet automatic runs. How far a run's
// download has got, and what the runs left to say (SyncNotices), for the page.
class SyncRunner : public QObject {
    Q_OBJECT
public:
    using DownloadProgress = std::pair<std::size_t, std::size_t>; // rows written of the total

    SyncRunner(FlowHost& host, RegisterController& registerController);

    bool isRunning() const { return running.isTaken(); }
    const std::optional<DownloadProgress>& downloadProgress() const { return progress; }
    const SyncNotices& notices() const { return runNotices; }

    // A run when both switches allow it; errors are only logged.
    QCoro::Task<> runStartupSync();
    // The same from the button, which says why when it does not run.
    QCoro::Task<> runManualSync();
    // Uploads and downloads, then reloads the register and shows the report; returns at once
    // while another run is under way.
    QCoro::Task<> syncServerToLocal();
    // A run without a report: what it has to say goes to the header strip. Returns at once while
    // another run is under way; the caller checks the settings.
    QCoro::Task<> runAutomaticSync();

    void dismissSyncError();
    // The rows another computer's newer changes replaced, from which the user can go to one;
    // seen once it closes.
    QCoro::Task<> showSupersededChanges();

signals:
    // A run gave its mark back: another may start.
    void runEnded();

private:
    // Takes the run's mark and redraws the page with it; empty while another run is under way.
    ExclusiveFlag::Hold beginRun();
    // Gives the run's mark back and redraws the page without it.
    void endRun(ExclusiveFlag::Hold& run);
    // Uploads and downloads when both switches allow it, collecting the superseded rows; the
    // error's text form when it failed.
    QCoro::Task<std::optional<std::string>> runSyncStep();
    // Keeps what a run ended with for the strip.
    void noteRunEnd(const std::optional<std::string>& error);

    FlowHost& host;
    RegisterController& registerController;
    ExclusiveFlag running;
    std::optional<DownloadProgress> progress;
    std::vector<SupersededRow> runSuperseded; // of the run under way
    SyncNotices runNotices;
};
