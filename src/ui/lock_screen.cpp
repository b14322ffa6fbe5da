// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/lock_screen.h"

#include "rules/register_texts.h"
#include "ui/icons.h"
#include "ui/password_field.h"
#include "ui/theme.h"
#include "ui/title_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a centred card once, in the constructor, and afterwards changes only the password text,
// the note and the visibility of the reset button when told to. What the user does leaves as
// signals: the field and the two buttons are connected straight to the page's own signals. The
// result comes back through the show functions, so the page holds no lock state of its own beyond
// what its widgets display.
constexpr int cardWidth = 360;
constexpr int lockIconSize = 48;

// Shared by both card buttons. The parent owns the result, and the object name is what style
// sheets and lookups can find the button by.
QPushButton* makeButton(QWidget* parent, const QString& text, IconShape shape, QColor iconColor,
                        const QString& objectName) {
    auto* button = new QPushButton(makeIcon(shape, iconColor), text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

LockScreen::LockScreen(QWidget* parent)
    : QWidget(parent)
    , passwordField(new PasswordField(QStringLiteral("Password"), this))
    , note(new QLabel(this)) {
    setObjectName(QStringLiteral("lockedPage"));

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("lockCard"));
    card->setFixedWidth(cardWidth);
    // The #lockCard selector keeps the border and background to the card; without it the labels
    // and other children would take them on too.
    card->setStyleSheet(QStringLiteral("#lockCard { background-color: white;"
                                       " border: 1px solid #CFD8DC; border-radius: 8px; }"));

    auto* lockIcon = new QLabel(card);
    lockIcon->setPixmap(makeIcon(IconShape::lock, toQColor(primaryColor)).pixmap(lockIconSize));
    lockIcon->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(toQString(appTitle) + QStringLiteral(" is locked"), card);
    heading->setObjectName(QStringLiteral("lockedMessage"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    // The note and the password field are made in the initialiser list, before the card exists, so
    // both are moved into it here.
    note->setParent(card);
    note->setObjectName(QStringLiteral("lockNote"));
    // Plain text shows any markup characters in the note literally instead of letting QLabel
    // detect rich text.
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->hide();
    passwordField->setParent(card);
    passwordField->setObjectName(QStringLiteral("lockPasswordField"));

    auto* unlock = makeButton(card, QStringLiteral("Unlock"), IconShape::lockOpen, Qt::white,
                              QStringLiteral("unlockButton"));
    makeEmphasised(unlock);
    unlock->setAutoDefault(false);
    resetButton = makeButton(card, QStringLiteral("Reset Password"), IconShape::lockReset,
                             toQColor(primaryColor), QStringLiteral("resetPasswordButton"));
    resetButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: transparent; color: #455A64; border: 1px solid #90A4AE;"
        " border-radius: 4px; padding: 6px 16px; }"
        "QPushButton:hover { background-color: #ECEFF1; }"
        "QPushButton:focus { border: 1px solid #37474F; }"));

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch();
    buttons->addWidget(unlock);
    buttons->addWidget(resetButton);
    buttons->addStretch();

    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->setSpacing(16);
    cardLayout->addWidget(lockIcon);
    cardLayout->addWidget(heading);
    cardLayout->addWidget(note);
    cardLayout->addWidget(passwordField);
    cardLayout->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new TitleBar(this));
    // This stretch and the one after the card share the spare height equally, which centres the
    // card in the space below the title bar.
    layout->addStretch();
    layout->addWidget(card, 0, Qt::AlignHCenter);
    layout->addStretch();

    QLineEdit* edit = passwordField->lineEdit();
    // QLineEdit emits textEdited for the user's edits but not for setText(), so a redraw from the
    // window is not reported back as typing.
    connect(edit, &QLineEdit::textEdited, this, &LockScreen::passwordEdited);
    connect(edit, &QLineEdit::returnPressed, this, &LockScreen::unlockRequested);
    connect(passwordField, &PasswordField::textShownChanged, this,
            &LockScreen::passwordShownChanged);
    connect(unlock, &QPushButton::clicked, this, &LockScreen::unlockRequested);
    connect(resetButton, &QPushButton::clicked, this, &LockScreen::resetPasswordRequested);
}

// Setting a line edit's text moves its cursor to the end, hence the comparison. If X is typed
// after the b of "abcd" and the window then redraws "abXcd", the texts match and the cursor stays
// after the X.
void LockScreen::showPassword(const QString& text, bool shown) {
    if (passwordField->text() != text) {
        passwordField->setText(text);
    }
    passwordField->setTextShown(shown);
}

void LockScreen::focusPasswordField() {
    passwordField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

// The layout skips a hidden button, so "Unlock" alone is then centred between the two stretches.
void LockScreen::showResetOffered(bool offered) {
    resetButton->setVisible(offered);
}

// An absent text also clears the label, so no earlier note is left behind in the hidden widget. A
// present but empty string would still show the label.
void LockScreen::showNote(const std::optional<QString>& text) {
    note->setText(text.value_or(QString()));
    note->setVisible(text.has_value());
}
