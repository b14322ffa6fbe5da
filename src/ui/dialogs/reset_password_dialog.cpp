// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/reset_password_dialog.h"

#include "ui/dialogs/form_dialog_frame.h"
#include "ui/password_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Builds a form for a reset token and a new password entered twice, and hands the three texts back
// as typed. It compares and checks nothing itself: the code that opens it reads the accessors.
// Both password fields get the same limit, so neither can take a longer entry than the other, and
// the token field has the focus at the start.
ResetPasswordDialog::ResetPasswordDialog(QWidget* parent)
    : QDialog(parent)
    , tokenField(new QLineEdit(this))
    , newPasswordField(new PasswordField(QStringLiteral("New Password"), this, passwordLimit))
    , confirmationField(
          new PasswordField(QStringLiteral("Confirm New Password"), this, passwordLimit)) {
    setObjectName(QStringLiteral("resetPasswordDialog"));
    QVBoxLayout* column = buildFormDialogFrame(this, QStringLiteral("Reset Password"),
                                               QStringLiteral("Reset Password"), 420);
    auto* tokenCaption = new QLabel(QStringLiteral("Reset Token"), this);
    tokenCaption->setBuddy(tokenField);
    tokenField->setObjectName(QStringLiteral("resetTokenField"));
    // A token has to arrive exactly as given, so input methods are asked neither to suggest words
    // nor to capitalise the first letter.
    tokenField->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    auto* tokenGroup = new QVBoxLayout();
    tokenGroup->setSpacing(4);
    tokenGroup->addWidget(tokenCaption);
    tokenGroup->addWidget(tokenField);
    column->addLayout(tokenGroup);

    newPasswordField->setObjectName(QStringLiteral("newPasswordField"));
    confirmationField->setObjectName(QStringLiteral("confirmPasswordField"));
    column->addWidget(newPasswordField);
    column->addWidget(confirmationField);
    tokenField->setFocus();
}

// Returned untrimmed, so blanks pasted around the token are still in it and the caller has to
// remove them.
QString ResetPasswordDialog::tokenText() const {
    return tokenField->text();
}

QString ResetPasswordDialog::newPasswordText() const {
    return newPasswordField->text();
}

QString ResetPasswordDialog::confirmationText() const {
    return confirmationField->text();
}
