// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/register_columns.h"
#include "rules/register_texts.h"

#include <QTableView>
#include <optional>

class QLabel;
class QStackedWidget;
class RegisterTableModel;

// The register table: a header over rows of exactly 36 pixels, scrolling sideways when the area
// is narrower than the columns need. Only visible rows are painted. Instead of rows it can show a
// centred text or a spinner under the header. The columns that share the spare width can be
// dragged wider or narrower on the header; the drag becomes their weights, so the columns still
// fill the width and keep their shape at other widths.
class RegisterTableView : public QTableView {
    Q_OBJECT
public:
    RegisterTableView(QWidget* parent, RegisterTableModel* model);

    void setColumnWidthWeights(const ColumnWidthWeights& weights);
    void setSyncColumnShown(bool shown);
    void showContent(const RegisterAreaContent& content);

    // The row list is on screen, so the scroll offset means something.
    bool isRowListShown() const;
    int scrollOffset() const;
    // Jumps without animation; the offset is limited to the scroll range.
    void jumpToOffset(int offset);
    void jumpToBottom();
    // Puts the row in the middle of the view, as near as the scroll range allows.
    void jumpToRow(int row);

signals:
    // A click on a row, or the arrow, page, Home and End keys moving from the chosen one.
    void rowChosen(int row);
    void clearedBoxClicked(int row);
    // Space: the chosen row's cleared mark, as its Clr box.
    void clearedMarkKeyPressed();
    // Enter or Return on the chosen row.
    void chosenRowOpened();
    // A double click on a row (not on its Clr box).
    void rowDoubleClicked(int row);
    // Delete on the chosen row.
    void chosenRowDeleteKeyPressed();
    // A column's edge was let go after a drag: the weights now in use.
    void columnWeightsDragged(const ColumnWidthWeights& weights);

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
    double columnsWidth() const;
    SyncColumn syncColumn() const;
    // The header's mouse button went down (true) or up (false) on the titles.
    void titlesPressed(bool pressed);
    void finishColumnDrag(int section);
    bool isOnClearedBox(const QModelIndex& index, const QPoint& position) const;
    // The row a movement key goes to from the chosen one; none for other keys or no rows.
    std::optional<int> rowAfterMovementKey(int key) const;

    RegisterTableModel* registerModel;
    ColumnWidthWeights weights = defaultColumnWidthWeights();
    bool syncColumnShown = true;
    bool columnsResizable = false;
    // While the header's button is down; the section a drag resized meanwhile.
    bool titlesHeld = false;
    std::optional<int> draggedSection;
    bool layingOutColumns = false;
    QStackedWidget* overlay;
    QLabel* placeholder;
    QPersistentModelIndex pressedIndex;
    bool pressedOnClearedBox = false;
};
