// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/modify_owner_dialog.h"

#include "rules/owner_details.h"
#include "ui/dialogs/dialog_buttons.h"
#include "ui/password_field.h"
#include "ui/theme.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Lays out the form for changing an account owner and hands its text on as typed. The constructor
// stacks the greyed current values, the current password, a dividing line and the new values with
// their confirmations, and keeps pointers to the fields that are read later. input() reads those
// pointers and passes the text to modifyOwnerInputFromFields, without comparing the confirmations
// itself. It reads live widgets, so the dialog object must still exist when the caller asks for
// the input, even though the window has closed by then.
constexpr int contentWidth = 360;

// Puts the caption in a row of its own above the field and makes the field its buddy, so a
// mnemonic in the label would lead there. The widget passed as dialog becomes the parent of both;
// the constructor passes the inner fixed-width widget.
QLineEdit* addTextField(QWidget* dialog, QVBoxLayout* layout, const QString& label,
                        const QString& objectName) {
    auto* caption = new QLabel(label, dialog);
    auto* field = new QLineEdit(dialog);
    field->setObjectName(objectName);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    return field;
}

// Unlike addTextField, this adds no separate label to the layout: the label text goes to the
// PasswordField itself.
PasswordField* addPasswordField(QWidget* dialog, QVBoxLayout* layout, const QString& label,
                                const QString& objectName) {
    auto* field = new PasswordField(label, dialog);
    field->setObjectName(objectName);
    layout->addWidget(field);
    return field;
}

std::string textOf(const QLineEdit* field) {
    return field->text().toStdString();
}

} // namespace

ModifyOwnerDialog::ModifyOwnerDialog(QWidget* parent, const Content& content)
    : QDialog(parent) {
    setObjectName(QStringLiteral("modifyOwnerDialog"));
    const QString title = QStringLiteral("Modify Current Account Owner");
    setWindowTitle(title);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    auto* heading = new QLabel(title, this);
    makeHeading(heading);
    outer->addWidget(heading);
    outer->addSpacing(8);

    auto* fields = new QWidget(this);
    fields->setFixedWidth(contentWidth);
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* currentUserId = addTextField(fields, layout, QStringLiteral("Current User ID"),
                                       QStringLiteral("currentUserIdField"));
    currentUserId->setText(QString::fromStdString(content.currentUserId));
    // Disabled rather than read-only, so Tab passes over it. The pointer stays local because
    // input() does not return this value.
    currentUserId->setEnabled(false);
    auto* currentEmail = addTextField(fields, layout, QStringLiteral("Current Email Address"),
                                      QStringLiteral("currentEmailField"));
    currentEmail->setText(QString::fromStdString(content.currentEmail));
    currentEmail->setEnabled(false);
    currentPassword = addPasswordField(fields, layout, QStringLiteral("Current Password"),
                                       QStringLiteral("currentPasswordField"));

    auto* divider = new QFrame(fields);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addSpacing(4);
    layout->addWidget(divider);
    layout->addSpacing(4);

    newUserId = addTextField(fields, layout, QStringLiteral("New User ID"),
                             QStringLiteral("newUserIdField"));
    newEmail = addTextField(fields, layout, QStringLiteral("New Email Address"),
                            QStringLiteral("newEmailField"));
    confirmEmail = addTextField(fields, layout, QStringLiteral("Confirm New Email Address"),
                                QStringLiteral("confirmEmailField"));
    // These hints shape what an input method, such as an on-screen keyboard, offers. They do not
    // validate, so other text can still reach input().
    for (auto* emailField : {newEmail, confirmEmail}) {
        emailField->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    }
    newPassword = addPasswordField(fields, layout, QStringLiteral("New Password"),
                                   QStringLiteral("newPasswordField"));
    confirmPassword = addPasswordField(fields, layout, QStringLiteral("Confirm Password"),
                                       QStringLiteral("confirmPasswordField"));
    outer->addWidget(fields);
    outer->addSpacing(12);

    addCancelAndConfirm(this, outer, QStringLiteral("Save"));
    // The two fields above are disabled, so this is the first entry that can take the focus.
    currentPassword->lineEdit()->setFocus();
}

// All six arguments are std::string, so the compiler would not notice two of them swapped; keep
// the order when adding or moving a field.
ModifyOwnerInput ModifyOwnerDialog::input() const {
    return modifyOwnerInputFromFields(currentPassword->text().toStdString(), textOf(newUserId),
                                      textOf(newEmail), textOf(confirmEmail),
                                      newPassword->text().toStdString(),
                                      confirmPassword->text().toStdString());
}
