// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/transaction_entry.h"
#include "rules/transaction_save.h"

#include <QWidget>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class SuggestionField;

// Earlier entries the form offers, as the store lists them.
struct TransactionSuggestions {
    std::vector<std::string> payees;
    std::vector<std::string> comments;
    std::vector<std::string> categories;

    bool operator==(const TransactionSuggestions&) const = default;
};

// The seven fields of a transaction in one of two arrangements, chosen each time the form is
// laid out: two rows from a width of 700, one column below it. Both arrangements place the same
// widgets, so switching keeps everything entered.
class TransactionForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideMinimumWidth = 700;

    // The amount fields' examples are written in the user's money format.
    TransactionForm(const TransactionFieldTexts& texts, const TransactionSuggestions& suggestions,
                    const MoneyFormat& money, QWidget* parent);

    TransactionFieldTexts fieldTexts() const;
    // Offers these entries from now on; everything typed or chosen stays as it is.
    void setSuggestions(const TransactionSuggestions& suggestions);
    bool isWide() const { return arrangement == Arrangement::wide; }
    // Takes the arrangement for this width at once; the dialog calls it before the form is
    // shown, so the dialog opens at its final size.
    void arrangeForWidth(int width);
    // Marks the field a save could not read and gives it the focus with its text selected; the
    // mark goes as soon as its text changes.
    void markProblemField(ReadField field);

signals:
    // The payee or an amount changed: the texts that decide whether the entry can be saved.
    void saveRelevantTextChanged();
    // The form switched arrangement, and its height with it.
    void arrangementChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Arrangement { none, wide, narrow };

    QWidget* buildDateGroup(const std::string& date);
    SuggestionField* buildPayeeAutocomplete(const std::string& payee,
                                            const std::vector<std::string>& payees);
    SuggestionField* buildCommentAutocomplete(const std::string& comment,
                                              const std::vector<std::string>& comments);
    QComboBox* buildCategoryDropdown(const std::string& category,
                                     const std::vector<std::string>& categories);
    // The box's entries, with `category` as its text (chosen or typed).
    static void fillCategories(QComboBox* box, const std::vector<std::string>& categories,
                               const QString& category);
    QLineEdit* buildNumberField(const char* objectName, const std::string& text,
                                Qt::InputMethodHints hints);
    QWidget* buildCell(const char* labelName, const QString& label, QWidget* control);

    void arrange(Arrangement wanted);
    void buildWideTransactionForm();
    void buildNarrowTransactionForm();
    QLineEdit* readField(ReadField field) const;
    void moveDate(int days);
    QCoro::Task<> chooseDate();

    Arrangement arrangement = Arrangement::none;
    QLineEdit* dateField = nullptr;
    QAction* chooseDateAction = nullptr;
    QLineEdit* checkNumberField = nullptr;
    SuggestionField* payeeField = nullptr;
    QString paymentExample;
    QString depositExample;
    QLineEdit* paymentField = nullptr;
    QLineEdit* depositField = nullptr;
    QComboBox* categoryBox = nullptr;
    SuggestionField* commentField = nullptr;
    QLabel* checkNumberLabel = nullptr;
    // Each field with its label; the arrangements place these.
    QWidget* dateCell = nullptr;
    QWidget* checkNumberCell = nullptr;
    QWidget* payeeCell = nullptr;
    QWidget* paymentCell = nullptr;
    QWidget* depositCell = nullptr;
    QWidget* categoryCell = nullptr;
    QWidget* commentCell = nullptr;
};
