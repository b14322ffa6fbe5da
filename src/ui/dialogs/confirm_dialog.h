// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

// A question with "Cancel" (rejects) and a confirming button (accepts). Escape rejects as well,
// so any way of dismissing it counts as not confirmed.
class ConfirmDialog : public QDialog {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString message;
        QString confirmText;
        bool emphasiseConfirm = false;
        // Enter and the first focus go to "Cancel", for a question whose safe answer is no.
        bool cancelByDefault = false;
        int width = 0; // of the message; 0: as wide as it needs, at least 320
    };

    ConfirmDialog(QWidget* parent, const Content& content);
};
