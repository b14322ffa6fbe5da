// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/confirm_dialog.h"

#include "ui/dialogs/dialog_buttons.h"
#include "ui/dialogs/dialog_message_layout.h"

#include <QPushButton>
#include <QVBoxLayout>

// Lays out the title, message and two buttons through shared helpers, then applies the choices in
// content, such as which button Enter presses.
ConfirmDialog::ConfirmDialog(QWidget* parent, const Content& content)
    : QDialog(parent) {
    auto* layout =
        addTitleAndMessage(this, content.title, content.message, QStringLiteral("confirmTitle"),
                           QStringLiteral("confirmMessage"), content.width);

    const DialogButtons buttons =
        addCancelAndConfirm(this, layout, content.confirmText, content.emphasiseConfirm);
    if (content.cancelByDefault) {
        // The default button answers Enter, and the focus makes Space press Cancel as well.
        buttons.cancel->setDefault(true);
        buttons.cancel->setFocus();
    }
}
