// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/transaction_search_criteria.h"
#include "rules/search_form.h"

#include <QDialog>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;

enum class TransactionSearchAction {
    apply,  // use the criteria: as the register's filter, or for a search over all accounts
    clear,  // remove the register's filter
    cancel, // change nothing
};

struct TransactionSearchDialogResult {
    TransactionSearchAction action;
    std::optional<TransactionSearchCriteria> criteria; // present with apply only
};

// The search conditions for the selected account's register or for all accounts. It is filled
// from the fields' texts and hands back a result; the check of the typed texts lives in
// checkSearchForm.
class TransactionSearchDialog : public QDialog {
    Q_OBJECT
public:
    struct Setup {
        QString title;
        SearchFormTexts texts;
        bool offersClearSearch = false; // the register's filter can be removed
        MoneyFormat money;              // how amounts are typed
    };

    TransactionSearchDialog(QWidget* parent, const Setup& setup);

    // How the dialog was closed; none when it was dismissed without one of its buttons.
    const std::optional<TransactionSearchDialogResult>& result() const { return closedWith; }

private:
    void addFields(const SearchFormTexts& texts, QWidget* content);
    QLineEdit* addDateField(const QString& label, const QString& objectName, const QString& text,
                            const QString& calendarTip, QWidget* content);
    SearchFormTexts typedTexts() const;
    void search();
    void showError(const QString& message);
    void closeWith(TransactionSearchDialogResult result);
    QCoro::Task<> chooseDate(QPointer<QLineEdit> field);

    std::optional<TransactionSearchDialogResult> closedWith;
    MoneyFormat money;
    QScrollArea* scrollArea = nullptr;
    QLineEdit* payeeField = nullptr;
    QLineEdit* categoryField = nullptr;
    QLineEdit* commentField = nullptr;
    QLineEdit* checkNumberField = nullptr;
    QLineEdit* transferField = nullptr;
    QLineEdit* dateFromField = nullptr;
    QLineEdit* dateToField = nullptr;
    QLineEdit* minPaymentField = nullptr;
    QLineEdit* maxPaymentField = nullptr;
    QLineEdit* minDepositField = nullptr;
    QLineEdit* maxDepositField = nullptr;
    QComboBox* clearedStatusChoice = nullptr;
    QLabel* errorLabel = nullptr;
};
