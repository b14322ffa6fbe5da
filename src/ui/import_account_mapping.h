// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_commit.h"
#include "import/imported_row.h"
#include "models/account.h"

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

// The accounts of a file that holds several, each with where it goes: an account of the user's,
// a new one (named and typed as the file describes it, open to change), or nowhere.
class ImportAccountMapping : public QWidget {
    Q_OBJECT
public:
    ImportAccountMapping(QWidget* parent, const std::vector<ImportedAccount>& fileAccounts,
                         const QString& fileBaseName, std::vector<Account> accounts);

    // One per account of the file, in file order.
    struct Choice {
        std::string fileAccount;            // how the list names it
        std::optional<ImportTarget> target; // none when skipped
        std::string targetName;             // the register account's name
    };
    // None while a new account has no name.
    std::optional<std::vector<Choice>> choices() const;

signals:
    void changed();

private:
    void showNewAccountFields();

    struct Row {
        std::string label;
        QComboBox* target;
        QLineEdit* name;
        QLineEdit* type;
    };
    std::vector<Row> rows;
    std::vector<Account> accounts;
};
