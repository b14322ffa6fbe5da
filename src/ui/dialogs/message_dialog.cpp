#include "ui/dialogs/message_dialog.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MessageDialog::MessageDialog(QWidget* parent, const Content& content)
    : QDialog(parent) {
    setWindowTitle(content.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(20);

    auto* title = new QLabel(content.title, this);
    title->setObjectName(QStringLiteral("messageTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(title);

    auto* message = new QLabel(content.message, this);
    message->setObjectName(QStringLiteral("messageText"));
    message->setWordWrap(true);
    message->setTextFormat(Qt::PlainText);
    if (content.width > 0) {
        message->setFixedWidth(content.width);
    }
    layout->addWidget(message);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* close = new QPushButton(content.buttonText, this);
    close->setObjectName(QStringLiteral("messageButton"));
    makeEmphasised(close);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}
