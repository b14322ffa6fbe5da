// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/account_form_dialog.h"

#include "rules/account_form.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLineEdit* addField(QWidget* dialog, QVBoxLayout* layout, const QString& label,
                    const QString& objectName, const QString& text) {
    auto* caption = new QLabel(label, dialog);
    caption->setStyleSheet(QStringLiteral("color: #546E7A;"));
    auto* field = new QLineEdit(text, dialog);
    field->setObjectName(objectName);
    field->setMinimumWidth(320);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    layout->addSpacing(8);
    return field;
}

} // namespace

AccountFormDialog::AccountFormDialog(QWidget* parent, const std::optional<Account>& account)
    : QDialog(parent) {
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
        addField(this, layout, QStringLiteral("Account Name"), QStringLiteral("accountNameField"),
                 account ? QString::fromStdString(account->name) : QString());
    typeField =
        addField(this, layout, QStringLiteral("Account Type"), QStringLiteral("accountTypeField"),
                 toQString(account ? std::string_view(account->accountType) : defaultAccountType));

    addCancelAndConfirm(this, layout, QStringLiteral("Save"));
    nameField->setFocus();
}

QString AccountFormDialog::nameText() const {
    return nameField->text();
}

QString AccountFormDialog::typeText() const {
    return typeField->text();
}
