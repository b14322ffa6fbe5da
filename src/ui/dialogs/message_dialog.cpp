// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/message_dialog.h"

#include "ui/dialogs/dialog_message_layout.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// Stacks a title and message above one emphasised button, which the stretch before it pushes to
// the end of its row, and closes as Accepted on a click, whereas Escape takes QDialog's reject
// path and gives Rejected.
MessageDialog::MessageDialog(QWidget* parent, const Content& content)
    : QDialog(parent) {
    auto* layout =
        addTitleAndMessage(this, content.title, content.message, QStringLiteral("messageTitle"),
                           QStringLiteral("messageText"), content.width);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(content.buttonText, this);
    close->setObjectName(QStringLiteral("messageButton"));
    makeEmphasised(close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
