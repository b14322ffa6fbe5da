// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/dialog_message_layout.h"

#include "ui/theme.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

// Fills a bare dialog from the top down; it installs the dialog's layout, so there must not be one
// yet. The message is plain text, so markup in it appears literally. A positive `messageWidth`
// fixes the width at which it wraps, while 0 or less lets the label grow but not shrink below 320
// pixels.
QVBoxLayout* addTitleAndMessage(QDialog* dialog, const QString& title, const QString& message,
                                const QString& titleObjectName, const QString& messageObjectName,
                                int messageWidth) {
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(20);

    auto* titleLabel = new QLabel(title, dialog);
    titleLabel->setObjectName(titleObjectName);
    makeHeading(titleLabel);
    layout->addWidget(titleLabel);

    auto* messageLabel = new QLabel(message, dialog);
    messageLabel->setObjectName(messageObjectName);
    messageLabel->setWordWrap(true);
    messageLabel->setTextFormat(Qt::PlainText);
    if (messageWidth > 0) {
        messageLabel->setFixedWidth(messageWidth);
    } else {
        messageLabel->setMinimumWidth(320);
    }
    layout->addWidget(messageLabel);
    return layout;
}
