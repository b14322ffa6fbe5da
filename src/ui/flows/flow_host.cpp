// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/flows/flow_host.h"

// Opens a progress dialog that deletes itself once closed, so callers get a QPointer that turns
// null.
QPointer<BlockingProgressDialog> FlowHost::openBlockingProgress(const QString& message, int width) {
    auto* dialog = new BlockingProgressDialog(dialogParent(), message, width);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}
