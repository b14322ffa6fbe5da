// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/blocking_progress_dialog.h"

#include "ui/busy_indicator.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BlockingProgressDialog::BlockingProgressDialog(QWidget* parent, const QString& message, int width)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("blockingProgressDialog"));
    setModal(true);
    // Without a frame it needs an edge of its own to stand out from the page behind it.
    setStyleSheet(QStringLiteral("#blockingProgressDialog { background-color: white;"
                                 " border: 1px solid #B0BEC5; }"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    auto* layout = new QHBoxLayout();
    layout->setSpacing(20);
    layout->addWidget(new BusyIndicator(24, palette().highlight().color(), this));
    text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("blockingProgressMessage"));
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    column->addLayout(layout);
    if (width > 0) {
        setFixedWidth(width);
    } else {
        text->setMinimumWidth(240); // a short message stays on one line
    }
}

void BlockingProgressDialog::finish() {
    finishing = true;
    accept();
}

void BlockingProgressDialog::setMessage(const QString& message) {
    text->setText(message);
}

void BlockingProgressDialog::offerCancel() {
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("blockingProgressCancel"));
    layout()->addWidget(cancel);
    layout()->setAlignment(cancel, Qt::AlignRight);
    connect(cancel, &QPushButton::clicked, this, [this, cancel] {
        cancel->setEnabled(false);
        emit cancelRequested();
    });
}

void BlockingProgressDialog::reject() {
    // Escape would dismiss a dialog; this one ends only with its work.
}

void BlockingProgressDialog::closeEvent(QCloseEvent* event) {
    if (!finishing) {
        event->ignore();
    }
}
