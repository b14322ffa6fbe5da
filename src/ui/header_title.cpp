// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/header_title.h"

#include <QHeaderView>
#include <QPainter>

// Paints one section title with text and alignment from the header's model. An empty title leaves
// the painter untouched; otherwise its pen stays changed afterwards.
void drawHeaderTitle(QPainter* painter, const QHeaderView& header, const QRect& textRect,
                     int logicalIndex) {
    const QString title =
        header.model()->headerData(logicalIndex, Qt::Horizontal, Qt::DisplayRole).toString();
    if (title.isEmpty()) {
        return;
    }
    const auto alignment = header.model()
                               ->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole)
                               .value<Qt::Alignment>();
    painter->setPen(header.palette().color(QPalette::WindowText));
    // The text is cut by the header's font metrics, so the painter must use the same font for it
    // to fit.
    painter->drawText(textRect, static_cast<int>(alignment | Qt::TextSingleLine),
                      header.fontMetrics().elidedText(title, Qt::ElideRight, textRect.width()));
}
