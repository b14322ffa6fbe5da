// Small dialogs that several flows of the window share.

#include "ui/main_screen.h"

#include "rules/owner_forms.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/blocking_progress_dialog.h"
#include "ui/dialogs/message_dialog.h"
#include "ui/theme.h"

// Shows a progress dialog that stays open while its caller works, runs a notice until it is
// closed, and turns away a second owner operation. The progress dialog deletes itself on close,
// hence the guarded pointer, which callers test before finish().
QPointer<BlockingProgressDialog> MainScreen::showBlockingProgressDialog(const QString& message,
                                                                        int width) {
    auto* dialog = new BlockingProgressDialog(this, message, width);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

QCoro::Task<> MainScreen::showOnlineSyncNotAvailableDialog() {
    ScopedDialog dialog(new MessageDialog(
        this, {.title = QStringLiteral("Online Sync Not Available"),
               .message = QStringLiteral("Online synchronization is not enabled.")}));
    co_await openAndWait(dialog.get());
}

// This only tests the flag; callers raise it themselves with a ScopedFlag before their next
// co_await.
bool MainScreen::mayStartOwnerOperation() {
    if (state.isOwnerOperationRunning) {
        showTransientMessage(toQString(ownerOperationInProgressMessage));
        return false;
    }
    return true;
}
