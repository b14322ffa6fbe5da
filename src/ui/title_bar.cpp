// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/title_bar.h"

#include "rules/register_texts.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>

TitleBar::TitleBar(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("titleBar"));
    setFixedHeight(56);
    // A plain child widget does not paint its own background; without this the bar's Window colour
    // below would not show.
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, toQColor(primaryColor));
    // The labels inherit this palette, so their text is white although their style sheets set only
    // the font.
    colors.setColor(QPalette::WindowText, Qt::white);
    setPalette(colors);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 0, 16, 0);
    auto* title = new QLabel(toQString(appTitle), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 500;"));
    layout->addWidget(title);
    layout->addStretch();
}

// The label is made on the first call and goes in after the stretch, which pushes it to the right
// edge. Later calls only replace its text.
void TitleBar::setTrailingText(const QString& text) {
    if (!trailing) {
        trailing = new QLabel(this);
        trailing->setObjectName(QStringLiteral("currentUserLabel"));
        trailing->setTextFormat(Qt::PlainText); // the owner's user name, as typed
        trailing->setStyleSheet(QStringLiteral("font-size: 14px;"));
        layout()->addWidget(trailing);
    }
    trailing->setText(text);
}
