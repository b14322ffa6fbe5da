// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/owner_forms.h"

#include <QDialog>
#include <string>

class PasswordField;
class QLineEdit;

// The owner's details: the current user id and e-mail (shown, not editable), the current
// password, and the new user id, e-mail and password with their confirmations. Accepted by
// "Save"; the checks run after it has closed.
class ModifyOwnerDialog : public QDialog {
    Q_OBJECT
public:
    struct Content {
        std::string currentUserId;
        std::string currentEmail;
    };

    ModifyOwnerDialog(QWidget* parent, const Content& content);

    // The fields as the checks and the request take them.
    ModifyOwnerInput input() const;

private:
    PasswordField* currentPassword;
    QLineEdit* newUserId;
    QLineEdit* newEmail;
    QLineEdit* confirmEmail;
    PasswordField* newPassword;
    PasswordField* confirmPassword;
};
