// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "rules/money_format.h"

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AccountListModel;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

// The column of accounts at the left of the register page: a spinner while the accounts load,
// the error when that failed, otherwise one tile per account with its balance, the selected
// account's tile lighter, and "Add Account" under them. Without any account it offers the two
// ways to begin: adding one, or importing a file into a new one.
class AccountPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 260;
    // Role of a tile's balance text in the list model.
    static constexpr int balanceTextRole = Qt::UserRole + 1;

    explicit AccountPanel(QWidget* parent);

    void showLoading();
    void showError(const QString& text);
    // Each tile's balance in the user's money format.
    void showAccounts(std::shared_ptr<const std::vector<Account>> accounts,
                      const std::optional<std::string>& selectedAccountId,
                      const MoneyFormat& money);

signals:
    void accountClicked(int index);
    void addAccountClicked();
    void importClicked();

private:
    QWidget* buildFirstStartEntries(QWidget* parent);

    QStackedWidget* pages;
    QWidget* firstStartEntries;
    QLabel* errorLabel;
    QListView* list;
    QPushButton* addButton;
    AccountListModel* model;
};
