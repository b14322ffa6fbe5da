// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QStyledItemDelegate>

// Paints one register cell: the row's background, then a one-line text cut with an ellipsis,
// the compact Clr check box or the Sync icon, each centred in its cell.
class RegisterRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the Clr check box sits inside its cell; clicks there toggle the cleared mark.
    static QRect clearedBoxRect(const QRect& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
