// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QLineEdit;
class PasswordField;

// Takes the reset token from the e-mail and the new password twice. Accepted by "Reset
// Password"; "Cancel", Escape and closing reject.
class ResetPasswordDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int passwordLimit = 20;

    explicit ResetPasswordDialog(QWidget* parent);

    // Each as typed; the flow trims the token and takes the passwords exactly.
    QString tokenText() const;
    QString newPasswordText() const;
    QString confirmationText() const;

private:
    QLineEdit* tokenField;
    PasswordField* newPasswordField;
    PasswordField* confirmationField;
};
