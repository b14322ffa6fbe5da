// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

// The style goes first, because the palette starts from that style's own standard one. Colour
// roles not set here keep Fusion's values.
void applyLightTheme(QApplication& application) {
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = application.style()->standardPalette();
    palette.setColor(QPalette::Window, toQColor(pageBackgroundColor));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, toQColor(pageBackgroundColor));
    palette.setColor(QPalette::Highlight, toQColor(primaryColor));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Button, QColor(0xEC, 0xEF, 0xF1));
    application.setPalette(palette);
}

void makeEmphasised(QPushButton* button) {
    button->setDefault(true);
    button->setAutoDefault(true);
    // Once the button has a style sheet, its look comes from these rules, so the hover, disabled
    // and focused states are each given one here to stay distinguishable.
    button->setStyleSheet(
        QStringLiteral("QPushButton { background-color: #607D8B; color: white; border: none;"
                       " border-radius: 4px; padding: 6px 16px; }"
                       "QPushButton:hover { background-color: #546E7A; }"
                       "QPushButton:disabled { background-color: #CFD8DC; color: #90A4AE; }"
                       "QPushButton:focus { border: 1px solid #37474F; }"));
}

// The size is in pixels, so a larger application font does not change it. The call replaces a
// style sheet the label already had.
void makeHeading(QLabel* label) {
    label->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
}
