// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account.h"
#include "rules/transaction_entry.h"
#include "rules/transaction_save.h"
#include "ui/transaction_form.h"

#include <QDialog>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

// What the transaction dialog opens with.
struct TransactionDialogContent {
    bool isEdit = false;
    TransactionFieldTexts fields;
    TransactionSuggestions suggestions;
    // The accounts a new row can be transferred to; an edit offers no transfer.
    std::vector<Account> transferAccounts;
    // How the user writes amounts: the fields are read under it.
    MoneyFormat money;
};

// What the dialog hands back once it closed with Save.
struct TransactionDialogEntries {
    TransactionFieldTexts fields;
    // The other account, while Transfer is ticked and an account is chosen.
    std::optional<Account> transferAccount;
    // The date and amount read from the fields when Save was pressed.
    SaveValues values;
    // Closed with "Save and New": the next row follows.
    bool thenNew = false;
};

// The dialog for a new or an edited register row: the form, in a new row a Transfer choice
// under it, and "Cancel" and "Save" (and for a new row "Save and New"). Save is enabled only
// while the entries are complete; pressing it reads the date and the amount, and when one cannot
// be read the dialog stays open with that field marked and the reason under the form. The
// content is 85% of the window's width, at most 1000, and follows the window while the dialog is
// open. Enter in a field never saves, Ctrl+Enter does; Escape and the close button count as
// Cancel.
class TransactionDialog : public QDialog {
    Q_OBJECT
public:
    TransactionDialog(QWidget* window, TransactionDialogContent content);

    TransactionDialogEntries entries() const;
    // Newer lists than the dialog opened with.
    void setSuggestions(const TransactionSuggestions& suggestions) {
        form->setSuggestions(suggestions);
    }

    static int contentWidthFor(int windowWidth);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTransferRow();
    void onTransferToggled(bool ticked);
    void updateSaveButton();
    // Closes with the entries when they can be read; otherwise says why and stays open.
    void trySave(bool thenNew);
    void fitToWindow();

    std::vector<Account> transferAccounts;
    MoneyFormat money;
    QScrollArea* scrollArea;
    QWidget* content;
    TransactionForm* form;
    QCheckBox* transferBox = nullptr;
    QComboBox* transferAccountBox = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* saveAndNewButton = nullptr;
    QLabel* problemLabel = nullptr;
    SaveValues savedValues;
    bool savedThenNew = false;
};
