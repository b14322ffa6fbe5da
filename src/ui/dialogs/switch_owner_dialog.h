// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <string>

class PasswordField;
class QLineEdit;

// Asks for the e-mail address and password of the owner to switch to. Accepted by "Continue";
// "Cancel" and every other way of closing it reject.
class SwitchOwnerDialog : public QDialog {
    Q_OBJECT
public:
    struct Credentials {
        std::string email;    // as typed
        std::string password; // as typed
    };

    explicit SwitchOwnerDialog(QWidget* parent);

    Credentials credentials() const;

private:
    QLineEdit* emailField;
    PasswordField* passwordField;
};
