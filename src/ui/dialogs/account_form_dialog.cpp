// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/account_form_dialog.h"

#include "rules/calendar_date.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the account form and checks it on Save. The constructor lays out captioned fields and
// adds the opening balance and its date only for a new account, so those two pointers stay null
// during an edit. save() hands the raw texts to checkAccountForm and keeps the outcome in check.
// On an error the dialog stays open with the message; otherwise it accepts, and the flow that
// opened it reads the outcome through accepted().
QLabel* addCaption(QWidget* dialog, QVBoxLayout* layout, const QString& text, QWidget* field) {
    auto* caption = new QLabel(text, dialog);
    caption->setStyleSheet(QStringLiteral("color: #546E7A;"));
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    layout->addSpacing(8);
    return caption;
}

QLineEdit* addField(QWidget* dialog, QVBoxLayout* layout, const QString& label,
                    const QString& objectName, const QString& text) {
    auto* field = new QLineEdit(text, dialog);
    field->setObjectName(objectName);
    field->setMinimumWidth(320);
    addCaption(dialog, layout, label, field);
    return field;
}

} // namespace

AccountFormDialog::AccountFormDialog(QWidget* parent, const std::optional<Account>& account,
                                     MoneyFormat money)
    : QDialog(parent)
    , addsAccount(!account)
    , money(std::move(money)) {
    setObjectName(QStringLiteral("accountFormDialog"));
    const QString title = account ? QStringLiteral("Edit Account") : QStringLiteral("Add Account");
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* heading = new QLabel(title, this);
    makeHeading(heading);
    layout->addWidget(heading);
    layout->addSpacing(12);

    nameField =
        addField(this, layout, QStringLiteral("Account &Name"), QStringLiteral("accountNameField"),
                 account ? QString::fromStdString(account->name) : QString());

    typeList = new QComboBox(this);
    typeList->setObjectName(QStringLiteral("accountTypeList"));
    // An existing account passes its stored type so that the list can start on it; a new one
    // passes nothing.
    const AccountTypeList types =
        accountTypeListFor(account ? std::optional(account->accountType) : std::nullopt);
    for (const auto& choice : types.choices) {
        // The label is what the user sees, while the value travels as item data, which save()
        // reads back with currentData().
        typeList->addItem(toQString(choice.label), toQString(choice.value));
    }
    // types.current is a position in types.choices, so it fits only while the items are added in
    // that same order.
    typeList->setCurrentIndex(static_cast<int>(types.current));
    addCaption(this, layout, QStringLiteral("Account &Type"), typeList);

    if (addsAccount) {
        openingBalanceField = addField(this, layout, QStringLiteral("&Opening balance"),
                                       QStringLiteral("openingBalanceField"), QString());
        openingBalanceField->setPlaceholderText(QStringLiteral("0.00"));
        openingBalanceField->setToolTip(
            QStringLiteral("The balance the bank shows on the date below; negative for money "
                           "owed, as on a credit card or a loan"));
        // Starts with today's local date in ISO form, so a user who enters today's balance need
        // not touch it.
        openingDateField =
            addField(this, layout, QStringLiteral("Opening balance &date"),
                     QStringLiteral("openingDateField"), toQString(formatIsoDate(localToday())));
        openingDateField->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
        auto* note = new QLabel(
            QStringLiteral("It becomes the register's first row, already cleared."), this);
        note->setStyleSheet(QStringLiteral("color: #757575; font-size: 12px;"));
        layout->addWidget(note);
    }

    errorLabel = new QLabel(this);
    errorLabel->setObjectName(QStringLiteral("accountFormError"));
    // Plain text keeps characters such as "<" in a message from being read as markup.
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setWordWrap(true);
    errorLabel->setStyleSheet(QStringLiteral("color: #F44336;"));
    errorLabel->hide();
    layout->addWidget(errorLabel);

    const auto buttons = addCancelAndConfirm(this, layout, QStringLiteral("Save"), true, false);
    // Save does not accept directly: save() calls accept() only once the entries pass the check.
    connect(buttons.confirm, &QPushButton::clicked, this, &AccountFormDialog::save);
    nameField->setFocus();
}

void AccountFormDialog::save() {
    // Each press replaces the previous outcome. During an edit the two opening fields do not
    // exist, so empty texts stand in for them, and addsAccount tells the check which kind of form
    // it reads.
    check = checkAccountForm(
        {.name = nameField->text().toStdString(),
         .accountType = typeList->currentData().toString().toStdString(),
         .openingBalance = openingBalanceField ? openingBalanceField->text().toStdString() : "",
         .openingDate = openingDateField ? openingDateField->text().toStdString() : ""},
        addsAccount, money);
    if (!check.error.empty()) {
        errorLabel->setText(toQString(check.error));
        errorLabel->show();
        adjustSize(); // the message takes more lines than the form had room for
        // Picks the field to correct by comparing the error text. Any error other than the two
        // named here leads to the opening balance, a field that exists only when adding, so a new
        // kind of error needs its own case.
        QLineEdit* wrong = check.error == accountNameMissingText      ? nameField
                           : check.error == unreadableOpeningDateText ? openingDateField
                                                                      : openingBalanceField;
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    accept();
}
