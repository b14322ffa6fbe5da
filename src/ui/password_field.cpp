// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/password_field.h"

#include "ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

// Builds a label, a line edit and an eye button, and keeps the last two in step with one flag.
// Clicks and callers alike go through setTextShown, which updates echo mode, icon and tooltip
// together.
PasswordField::PasswordField(const QString& label, QWidget* parent, int maxLength)
    : QWidget(parent)
    , edit(new QLineEdit(this))
    , toggle(new QToolButton(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(new QLabel(label, this));

    auto* row = new QHBoxLayout();
    row->setSpacing(4);
    edit->setObjectName(QStringLiteral("passwordEdit"));
    // Passwords are never offered to input methods or completion.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 8226;")); // "•"
    row->addWidget(edit, 1);
    toggle->setObjectName(QStringLiteral("passwordVisibilityButton"));
    toggle->setAutoRaise(true);
    toggle->setFocusPolicy(Qt::TabFocus);
    row->addWidget(toggle);
    layout->addLayout(row);

    // Without a positive limit the counter stays null. updateCounter uses it unchecked, so it is
    // connected and called only in this branch.
    if (maxLength > 0) {
        edit->setMaxLength(maxLength);
        counter = new QLabel(this);
        counter->setObjectName(QStringLiteral("passwordCounter"));
        counter->setAlignment(Qt::AlignRight);
        counter->setStyleSheet(QStringLiteral("color: #757575; font-size: 11px;"));
        layout->addWidget(counter);
        connect(edit, &QLineEdit::textChanged, this, &PasswordField::updateCounter);
        updateCounter();
    }

    connect(toggle, &QToolButton::clicked, this, [this] { setTextShown(!textShown); });
    // The flag is already false, so no signal is sent; the call gives the echo mode, icon and
    // tooltip their first values.
    setTextShown(false);
}

QString PasswordField::text() const {
    return edit->text();
}

void PasswordField::setText(const QString& text) {
    edit->setText(text);
}

void PasswordField::clear() {
    edit->clear();
}

void PasswordField::setTextShown(bool shown) {
    // Compared before the flag is overwritten, or no change would ever be seen.
    const bool changed = shown != textShown;
    textShown = shown;
    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
    // Icon and tooltip name what a click will do, not the current state.
    toggle->setIcon(makeIcon(shown ? IconShape::visibilityOff : IconShape::visibility,
                             palette().text().color()));
    toggle->setToolTip(shown ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
    if (changed) {
        emit textShownChanged(shown);
    }
}

void PasswordField::updateCounter() {
    // Five characters under a limit of 64 read "5/64". Both numbers count UTF-16 units, so many
    // emoji count as two.
    counter->setText(QStringLiteral("%1/%2").arg(edit->text().size()).arg(edit->maxLength()));
}
