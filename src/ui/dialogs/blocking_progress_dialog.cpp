#include "ui/dialogs/blocking_progress_dialog.h"

#include "ui/busy_indicator.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

BlockingProgressDialog::BlockingProgressDialog(QWidget* parent, const QString& message)
    : QDialog(parent) {
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedWidth(260);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(16);
    layout->addWidget(new BusyIndicator(24, toQColor(primaryColor), this));
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("progressMessage"));
    text->setWordWrap(true);
    layout->addWidget(text, 1);
}

void BlockingProgressDialog::reject() {
    // Escape and closing the window end up here; only the owner's accept() closes it.
}
