// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>

class QLineEdit;

// Asks for the e-mail address the reset token goes to. Accepted by "Send Reset Email"; "Cancel",
// Escape and closing reject.
class ForgotPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit ForgotPasswordDialog(QWidget* parent);

    // As typed; the flow normalizes it.
    QString emailText() const;

private:
    QLineEdit* emailField;
};
