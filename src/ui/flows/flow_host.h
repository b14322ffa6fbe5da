// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/dev_log.h"
#include "rules/display_formats.h"
#include "ui/dialogs/blocking_progress_dialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>

// What a flow needs from the window it runs in, and nothing else: where its dialogs go, the
// message bar, a redraw once it changed what its part of the window shows, and how the user
// writes money and dates.
class FlowHost {
public:
    virtual ~FlowHost() = default;

    // The parent of every dialog a flow opens. Dialogs and progress go with it when it closes.
    virtual QWidget* dialogParent() const = 0;
    // A message at the bottom of the window for four seconds.
    virtual void showTransientMessage(const QString& text) = 0;
    // Draws the window again from the state of its parts.
    virtual void requestRefresh() = 0;
    // The user's money and date formats as they are now.
    virtual const DisplayFormats& formats() const = 0;

    // Opens the spinner dialog that blocks the window and returns at once; the caller finishes
    // it. Without a width it takes the width its message needs.
    QPointer<BlockingProgressDialog> openBlockingProgress(const QString& message, int width = 0);
};

// Runs `work` behind the spinner dialog that blocks the window, then closes the dialog. The work
// is handed the dialog (to report how far it got, or to offer a cancel) and runs to its end even
// when the window closes meanwhile; then the result is empty and an error of the work is only
// logged under `step`. Otherwise the result, or the work's error, reaches the caller after the
// dialog has closed.
template <typename Result>
QCoro::Task<std::optional<Result>>
withBlockingProgress(FlowHost& host, QString message, std::string step,
                     std::function<QCoro::Task<Result>(QPointer<BlockingProgressDialog>)> work,
                     int width = 0) {
    const QPointer<QWidget> window(host.dialogParent());
    const QPointer<BlockingProgressDialog> progress = host.openBlockingProgress(message, width);
    std::optional<Result> result;
    std::exception_ptr failure;
    try {
        result = co_await work(progress);
    } catch (...) {
        failure = std::current_exception();
    }
    if (progress) {
        progress->finish();
    }
    if (!window) {
        if (failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& error) {
                devLog(step + " failed after its window closed: " + error.what());
            }
        }
        co_return std::nullopt;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return result;
}

// The same for work that does not look at the dialog.
template <typename Result>
QCoro::Task<std::optional<Result>>
withBlockingProgress(FlowHost& host, QString message, std::string step, QCoro::Task<Result> work) {
    auto handOver = [work = std::make_shared<QCoro::Task<Result>>(std::move(work))](
                        QPointer<BlockingProgressDialog>) { return std::move(*work); };
    co_return co_await withBlockingProgress<Result>(host, std::move(message), std::move(step),
                                                    std::move(handOver));
}
