// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"

#include <QDialog>
#include <optional>

class QLineEdit;

// The form for adding an account (no account given) or editing one. It only collects the two
// texts; what is saved is decided by the accounts dialog.
class AccountFormDialog : public QDialog {
    Q_OBJECT
public:
    AccountFormDialog(QWidget* parent, const std::optional<Account>& account);

    QString nameText() const;
    QString typeText() const;

private:
    QLineEdit* nameField;
    QLineEdit* typeField;
};
