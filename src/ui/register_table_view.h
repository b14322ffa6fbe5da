// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/register_columns.h"
#include "rules/register_texts.h"

#include <QTableView>
#include <optional>

class QLabel;
class QStackedWidget;
class RegisterTableModel;

// The register table: a fixed header over rows of exactly 36 pixels, scrolling sideways when the
// area is narrower than the columns need. Only visible rows are painted. Instead of rows it can
// show a centred text or a spinner under the header.
class RegisterTableView : public QTableView {
    Q_OBJECT
public:
    RegisterTableView(QWidget* parent, RegisterTableModel* model);

    void setColumnWidthWeights(const ColumnWidthWeights& weights);
    void showContent(const RegisterAreaContent& content);

    // The row list is on screen, so the scroll offset means something.
    bool isRowListShown() const;
    int scrollOffset() const;
    // Jumps without animation; the offset is limited to the scroll range.
    void jumpToOffset(int offset);
    void jumpToBottom();

signals:
    // A click on a row, or the arrow, page, Home and End keys moving from the chosen one.
    void rowChosen(int row);
    void clearedBoxClicked(int row);
    // Space: the chosen row's cleared mark, as its Clr box.
    void clearedMarkKeyPressed();
    // Enter or Return on the chosen row.
    void chosenRowOpened();

protected:
    bool viewportEvent(QEvent* event) override;
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutColumns();
    bool isOnClearedBox(const QModelIndex& index, const QPoint& position) const;
    // The row a movement key goes to from the chosen one; none for other keys or no rows.
    std::optional<int> rowAfterMovementKey(int key) const;

    RegisterTableModel* registerModel;
    ColumnWidthWeights weights = defaultColumnWidthWeights();
    QStackedWidget* overlay;
    QLabel* placeholder;
    QPersistentModelIndex pressedIndex;
    bool pressedOnClearedBox = false;
};
