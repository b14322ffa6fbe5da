// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/register_colors.h"

#include <QColor>
#include <QString>
#include <string_view>

class QApplication;
class QLabel;
class QPushButton;

inline QColor toQColor(Argb argb) {
    return QColor::fromRgba(argb);
}

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The program's light look: blue-grey as primary colour on a light grey page.
void applyLightTheme(QApplication& application);

// Marks the button that confirms a dialog: filled in the primary colour and pressed by Enter.
void makeEmphasised(QPushButton* button);

// Sets the label in the program's heading type: the titles of dialogs and of the account panel.
void makeHeading(QLabel* label);
