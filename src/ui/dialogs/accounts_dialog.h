// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "rules/money_format.h"

#include <QDialog>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// Lists, adds, renames, retypes and deletes accounts. Every change goes straight to the store
// (which queues it for the server) and the list is read again afterwards, so the dialog always
// shows what the store holds. Accepted by "Close"; Escape rejects, which the window treats as
// "no result".
class AccountsDialog : public QDialog {
    Q_OBJECT
public:
    // A new account's opening balance is read under `money`.
    AccountsDialog(QWidget* parent, MoneyFormat money);

    // Opens the add form over the list, as "Add Account" does.
    void showAddForm();

private:
    // The add form without an account, the edit form with one.
    QCoro::Task<> showAccountForm(std::optional<Account> account);
    QCoro::Task<> deleteAccount(Account account);

    struct State {
        std::vector<Account> accounts;
        bool isLoading = true;
    };

    void loadAccounts();
    void redraw();
    QWidget* makeEntry(const Account& account);

    State state;
    MoneyFormat money;
    QStackedWidget* content;
    QScrollArea* listArea;
    QVBoxLayout* entries;
};
