// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/switch_owner_dialog.h"

#include "ui/dialogs/dialog_buttons.h"
#include "ui/password_field.h"
#include "ui/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {
// Builds a small form with an e-mail field and a password field and hands back both texts on
// request. Nothing here checks the entries, so a caller has to cope with empty or malformed ones.
// The texts are read from the fields at the time of the call, so credentials must be called while
// the dialog still exists.
constexpr int contentWidth = 420;
}

SwitchOwnerDialog::SwitchOwnerDialog(QWidget* parent)
    : QDialog(parent)
    , emailField(new QLineEdit(this))
    , passwordField(new PasswordField(QStringLiteral("Password"), this)) {
    setObjectName(QStringLiteral("switchOwnerDialog"));
    const QString title = QStringLiteral("Switch to Existing Account Owner");
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);
    auto* heading = new QLabel(title, this);
    makeHeading(heading);
    layout->addWidget(heading);
    layout->addSpacing(8);

    auto* emailLabel = new QLabel(QStringLiteral("Email Address"), this);
    // The buddy ties the label to its field, which lets screen readers name the field.
    emailLabel->setBuddy(emailField);
    emailField->setObjectName(QStringLiteral("switchEmailField"));
    // The hints guide input methods such as an on-screen keyboard; they do not validate the
    // address.
    emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    emailField->setFixedWidth(contentWidth);
    layout->addWidget(emailLabel);
    layout->addWidget(emailField);
    layout->addSpacing(8);
    passwordField->setObjectName(QStringLiteral("switchPasswordField"));
    passwordField->setFixedWidth(contentWidth);
    layout->addWidget(passwordField);
    layout->addSpacing(12);

    addCancelAndConfirm(this, layout, QStringLiteral("Continue"));
    emailField->setFocus();
}

// Both texts come out as UTF-8, with blanks around them kept.
SwitchOwnerDialog::Credentials SwitchOwnerDialog::credentials() const {
    return {.email = emailField->text().toStdString(),
            .password = passwordField->text().toStdString()};
}
