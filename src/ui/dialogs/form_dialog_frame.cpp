// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/form_dialog_frame.h"

#include "ui/dialogs/dialog_buttons.h"
#include "ui/theme.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

// Stacks heading, field area and buttons in the dialog's own layout, which must not exist yet. The
// fields sit in a separate fixed-width widget, so a caller can change the column's spacing without
// moving the rest. The buttons are added before the caller fills the column, yet stay below it.
QVBoxLayout* buildFormDialogFrame(QDialog* dialog, const QString& title, const QString& confirmText,
                                  int contentWidth) {
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);

    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialogHeading"));
    makeHeading(heading);
    layout->addWidget(heading);

    auto* content = new QWidget(dialog);
    content->setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    layout->addWidget(content);

    addCancelAndConfirm(dialog, layout, confirmText);
    return column;
}
