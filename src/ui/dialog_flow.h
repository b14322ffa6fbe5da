// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QPointer>
#include <qcoro/qcorotask.h>

// Opens the dialog window-modally with open() and resumes when it has finished, with its result
// code. A missing dialog counts as rejected; a dialog destroyed while open (its window closed)
// never resumes the caller.
QCoro::Task<int> openAndWait(QPointer<QDialog> dialog);

// A dialog made for one flow: released once the flow is done with it. It is not deleted on
// close, because the flow reads its fields after it finished.
template <typename Dialog> class ScopedDialog {
public:
    explicit ScopedDialog(Dialog* dialog)
        : dialog(dialog) {}
    ~ScopedDialog() {
        if (dialog) {
            dialog->deleteLater();
        }
    }
    ScopedDialog(const ScopedDialog&) = delete;
    ScopedDialog& operator=(const ScopedDialog&) = delete;

    Dialog* get() const { return dialog.data(); }
    Dialog* operator->() const { return dialog.data(); }
    explicit operator bool() const { return !dialog.isNull(); }

private:
    QPointer<Dialog> dialog;
};
