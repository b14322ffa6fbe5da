// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QRect>

class QHeaderView;
class QPainter;

// Draws a header section's title on one line, aligned as the model says and cut with an ellipsis
// when it does not fit `textRect`. Qt's own header ignores the alignment under style sheets.
void drawHeaderTitle(QPainter* painter, const QHeaderView& header, const QRect& textRect,
                     int logicalIndex);
