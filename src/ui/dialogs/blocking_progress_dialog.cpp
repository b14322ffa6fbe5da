#include "ui/dialogs/blocking_progress_dialog.h"

#include "ui/busy_indicator.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>

BlockingProgressDialog::BlockingProgressDialog(QWidget* parent, const QString& message, int width)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("blockingProgressDialog"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(20);
    layout->addWidget(new BusyIndicator(24, palette().highlight().color(), this));
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("blockingProgressMessage"));
    text->setWordWrap(true);
    layout->addWidget(text, 1);
    if (width > 0) {
        setFixedWidth(width);
    }
}

void BlockingProgressDialog::finish() {
    finishing = true;
    accept();
}

void BlockingProgressDialog::reject() {
    // Escape would dismiss a dialog; this one ends only with its work.
}

void BlockingProgressDialog::closeEvent(QCloseEvent* event) {
    if (!finishing) {
        event->ignore();
    }
}
