// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/dialog_buttons.h"

#include "ui/theme.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

// Lays out and wires a dialog's two closing buttons. The stretch added first pushes them to the
// right edge. Auto-default is switched off on Cancel, and on a confirming button that is not
// emphasised, so that Enter in a field does not press them. Both buttons are children of the
// dialog, which deletes them.
DialogButtons addCancelAndConfirm(QDialog* dialog, QBoxLayout* layout, const QString& confirmText,
                                  bool emphasiseConfirm, bool confirmAccepts) {
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(confirmText, dialog);
    if (emphasiseConfirm) {
        makeEmphasised(confirm);
    } else {
        confirm->setAutoDefault(false);
    }
    row->addWidget(cancel);
    row->addWidget(confirm);
    layout->addLayout(row);

    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (confirmAccepts) {
        QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    }
    return {cancel, confirm};
}
