// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "rules/account_form.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;

// The form for adding an account (no account given) or editing one: its name, its type from a
// list, and for a new account the opening balance with its date. Save reads the entries and
// stays open, saying what is wrong, until they can be read; what is written is decided by the
// flow that opened it. The opening balance is read under the user's money format.
class AccountFormDialog : public QDialog {
    Q_OBJECT
public:
    AccountFormDialog(QWidget* parent, const std::optional<Account>& account, MoneyFormat money);

    // After Save: the name and type, and the opening balance of a new account when one was given.
    const AccountFormCheck& accepted() const { return check; }

private:
    void save();

    bool addsAccount;
    MoneyFormat money;
    AccountFormCheck check;
    QLineEdit* nameField;
    QComboBox* typeList;
    QLineEdit* openingBalanceField = nullptr;
    QLineEdit* openingDateField = nullptr;
    QLabel* errorLabel;
};
