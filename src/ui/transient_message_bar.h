// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>

class QTimer;

// A message at the bottom of its host window that disappears by itself after four seconds.
// A new message replaces the one on screen and starts the four seconds again.
class TransientMessageBar : public QLabel {
    Q_OBJECT
public:
    static constexpr int displayMilliseconds = 4000;

    explicit TransientMessageBar(QWidget* host);

    void showMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeAtBottom();

    QTimer* hideTimer;
};
