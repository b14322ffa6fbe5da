// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/forgot_password_dialog.h"

#include "ui/dialogs/form_dialog_frame.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Builds a one-field form inside the shared frame, whose confirming button accepts the dialog. The
// input hints only advise on-screen keyboards and reject no text. `emailText` reads the field
// itself, so the caller can still fetch the address after the dialog has closed, as long as the
// dialog object exists.
ForgotPasswordDialog::ForgotPasswordDialog(QWidget* parent)
    : QDialog(parent)
    , emailField(new QLineEdit(this)) {
    setObjectName(QStringLiteral("forgotPasswordDialog"));
    QVBoxLayout* column = buildFormDialogFrame(this, QStringLiteral("Forgot Password"),
                                               QStringLiteral("Send Reset Email"), 420);
    auto* caption = new QLabel(QStringLiteral("Email Address"), this);
    caption->setBuddy(emailField);
    emailField->setObjectName(QStringLiteral("emailField"));
    emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    column->setSpacing(4);
    column->addWidget(caption);
    column->addWidget(emailField);
    emailField->setFocus();
}

QString ForgotPasswordDialog::emailText() const {
    return emailField->text();
}
