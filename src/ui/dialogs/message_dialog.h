// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

// A titled message with a single button that closes it. Escape closes it as well; callers that
// wait for it treat every way of closing alike.
class MessageDialog : public QDialog {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString message;
        QString buttonText = QStringLiteral("OK");
        int width = 0; // 0: as wide as the text needs
    };

    MessageDialog(QWidget* parent, const Content& content);
};
