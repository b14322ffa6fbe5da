#include "ui/dialogs/confirm_dialog.h"

#include "ui/dialogs/dialog_message_layout.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPushButton>

ConfirmDialog::ConfirmDialog(QWidget* parent, const Content& content)
    : QDialog(parent) {
    auto* layout = addTitleAndMessage(this, content.title, content.message,
                                      QStringLiteral("confirmTitle"),
                                      QStringLiteral("confirmMessage"), content.width);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(content.confirmText, this);
    if (content.emphasiseConfirm) {
        makeEmphasised(confirm);
    } else {
        confirm->setAutoDefault(false);
    }
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
}
