// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>
#include <optional>

class PasswordField;
class QLabel;
class QPushButton;

// The page shown instead of the register while the program is locked: a card with a lock, the
// owner's password field, "Unlock" and "Reset Password". It decides nothing: the window keeps
// the typed text and the show/hide choice, and answers the requests.
class LockScreen : public QWidget {
    Q_OBJECT
public:
    explicit LockScreen(QWidget* parent);

    // Draws the window's values; the field keeps its cursor when the text is unchanged.
    void showPassword(const QString& text, bool shown);
    void focusPasswordField();
    // A line above the field that says why the password is asked for; none hides it.
    void showNote(const std::optional<QString>& text);
    // "Reset Password" goes to the server; a password only this computer knows has none.
    void showResetOffered(bool offered);

signals:
    void passwordEdited(const QString& text);
    void passwordShownChanged(bool shown);
    // Enter in the field or the "Unlock" button.
    void unlockRequested();
    void resetPasswordRequested();

private:
    PasswordField* passwordField;
    QLabel* note;
    QPushButton* resetButton = nullptr;
};
