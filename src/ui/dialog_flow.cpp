// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialog_flow.h"

#include <qcoro/qcorosignal.h>

// Turns the dialog's finished signal into an awaitable result, and answers Rejected at once for a
// null pointer.
QCoro::Task<int> openAndWait(QPointer<QDialog> dialog) {
    if (!dialog) {
        co_return QDialog::Rejected;
    }
    dialog->open();
    co_return co_await qCoro(dialog.data(), &QDialog::finished);
}
