// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/quick_filter_field.h"

#include "ui/icons.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>

QuickFilterField::QuickFilterField(QWidget* parent)
    : QLineEdit(parent)
    , typingPause(new QTimer(this)) {
    setObjectName(QStringLiteral("quickFilterField"));
    setPlaceholderText(QStringLiteral("Filter this register"));
    setToolTip(QStringLiteral("Shows the rows whose payee, category, memo, check number or "
                              "transfer contains the text"));
    setClearButtonEnabled(true);
    addAction(makeIcon(IconShape::search, QColor(0x78, 0x90, 0x9C)), QLineEdit::LeadingPosition);
    typingPause->setSingleShot(true);
    typingPause->setInterval(typingPauseMs);
    connect(this, &QLineEdit::textEdited, typingPause, qOverload<>(&QTimer::start));
    // The clear button empties the box without an edit of its own.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            typingPause->start();
        }
    });
    connect(typingPause, &QTimer::timeout, this, [this] { emit textChosen(text()); });
}

void QuickFilterField::showText(const QString& shown, bool enabled) {
    setEnabled(enabled);
    // While a pause is awaited the typed text is newer than the window's; blanks at the ends
    // change no filter.
    if (!typingPause->isActive() && shown.trimmed() != text().trimmed()) {
        setText(shown);
    }
}

void QuickFilterField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        clear();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
