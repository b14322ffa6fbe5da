// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLineEdit>

class QTimer;

// The box above the register that filters it as the user types: the text is handed on once
// typing pauses for a moment, so that a fast typist starts one read of a long register, not one
// per key. Escape empties it.
class QuickFilterField : public QLineEdit {
    Q_OBJECT
public:
    // How long typing must pause before the text is handed on.
    static constexpr int typingPauseMs = 150;

    explicit QuickFilterField(QWidget* parent);

    // Draws the filter's text as the window holds it, unless the user is typing something newer;
    // usable only while a register is shown.
    void showText(const QString& text, bool enabled);

signals:
    void textChosen(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTimer* typingPause;
};
