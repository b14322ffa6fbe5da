#include "ui/dialogs/confirm_dialog.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDialog::ConfirmDialog(QWidget* parent, const Content& content)
    : QDialog(parent) {
    setWindowTitle(content.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(20);

    auto* title = new QLabel(content.title, this);
    title->setObjectName(QStringLiteral("confirmTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(title);

    auto* message = new QLabel(content.message, this);
    message->setObjectName(QStringLiteral("confirmMessage"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    if (content.width > 0) {
        message->setFixedWidth(content.width);
    } else {
        message->setMinimumWidth(320);
    }
    layout->addWidget(message);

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
