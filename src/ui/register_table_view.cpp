// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/register_table_view.h"

#include "ui/busy_indicator.h"
#include "ui/header_title.h"
#include "ui/register_row_delegate.h"
#include "ui/register_table_model.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr int paddingWidth = static_cast<int>(registerSidePadding);
constexpr int headerHeight = 34;
constexpr int textInset = 4;

// The column titles: semi-bold text of the default size on the header colour, cut with an
// ellipsis like the cells, aligned as their columns. It tells the table when its button goes
// down and up, so that a drag of a column's edge is taken in once it is let go.
class RegisterHeaderView : public QHeaderView {
public:
    std::function<void(bool pressed)> pressChanged;

    explicit RegisterHeaderView(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent) {
        QPalette colors = palette();
        colors.setColor(QPalette::Window, toQColor(registerHeaderColor));
        colors.setColor(QPalette::Base, toQColor(registerHeaderColor));
        colors.setColor(QPalette::Button, toQColor(registerHeaderColor));
        setPalette(colors);
        setAutoFillBackground(true);
        QFont titleFont = font();
        titleFont.setWeight(QFont::DemiBold);
        setFont(titleFont);
    }

    QSize sizeHint() const override { return {length(), headerHeight}; }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        pressChanged(true);
        QHeaderView::mousePressEvent(event);
    }
    // A double click on an edge fits the column to its contents, like a drag.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        pressChanged(true);
        QHeaderView::mouseDoubleClickEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        QHeaderView::mouseReleaseEvent(event);
        pressChanged(false);
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        painter->fillRect(rect, toQColor(registerHeaderColor));
        drawHeaderTitle(painter, *this, rect.adjusted(textInset, 0, -textInset, 0), logicalIndex);
    }
};

} // namespace

RegisterTableView::RegisterTableView(QWidget* parent, RegisterTableModel* model)
    : QTableView(parent)
    , registerModel(model)
    , overlay(new QStackedWidget(this))
    , placeholder(new QLabel(overlay)) {
    setObjectName(QStringLiteral("registerTable"));
    auto* titles = new RegisterHeaderView(this);
    titles->pressChanged = [this](bool pressed) { titlesPressed(pressed); };
    setHorizontalHeader(titles);
    setModel(model);
    setItemDelegate(new RegisterRowDelegate(this));
    setShowGrid(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(false);

    // Fixed sizes everywhere: nothing is ever measured from the cells.
    QHeaderView* rowsHeader = verticalHeader();
    rowsHeader->hide();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setMinimumSectionSize(registerRowHeight);
    rowsHeader->setDefaultSectionSize(registerRowHeight);
    rowsHeader->setMaximumSectionSize(registerRowHeight);

    QHeaderView* columnsHeader = horizontalHeader();
    columnsHeader->setMinimumSectionSize(0);
    columnsHeader->setSectionResizeMode(QHeaderView::Fixed);
    columnsHeader->setStretchLastSection(false);
    columnsHeader->setHighlightSections(false);
    columnsHeader->setSectionsClickable(false);
    connect(columnsHeader, &QHeaderView::sectionResized, this, [this](int section) {
        if (titlesHeld && !layingOutColumns) {
            draggedSection = section;
        }
    });

    placeholder->setObjectName(QStringLiteral("registerPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setWordWrap(true);
    placeholder->setTextFormat(Qt::PlainText);
    overlay->addWidget(placeholder);
    auto* busyPage = new QWidget(overlay);
    auto* busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addWidget(new BusyIndicator(32, toQColor(primaryColor), busyPage), 0,
                          Qt::AlignCenter);
    overlay->addWidget(busyPage);
    overlay->setAutoFillBackground(true);

    layoutColumns();
}

void RegisterTableView::setColumnWidthWeights(const ColumnWidthWeights& next) {
    if (next != weights) {
        weights = next;
        layoutColumns();
    }
}

void RegisterTableView::setSyncColumnShown(bool shown) {
    if (shown != syncColumnShown) {
        syncColumnShown = shown;
        horizontalHeader()->setSectionHidden(RegisterTableModel::sectionOf(RegisterColumn::sync),
                                             !shown);
        layoutColumns();
    }
}

void RegisterTableView::showContent(const RegisterAreaContent& content) {
    switch (content.kind) {
    case RegisterAreaKind::rows:
        overlay->hide();
        return;
    case RegisterAreaKind::message:
        placeholder->setText(toQString(content.message));
        overlay->setCurrentWidget(placeholder);
        break;
    case RegisterAreaKind::busy:
        overlay->setCurrentIndex(1);
        break;
    }
    overlay->setGeometry(viewport()->geometry());
    overlay->show();
    overlay->raise();
}

bool RegisterTableView::isRowListShown() const {
    return isVisible() && overlay->isHidden() && registerModel->rowCount() > 0;
}

int RegisterTableView::scrollOffset() const {
    return verticalScrollBar()->value();
}

void RegisterTableView::jumpToOffset(int offset) {
    // A fresh list is laid out lazily; the scroll range must be known before the jump.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(offset);
}

void RegisterTableView::jumpToBottom() {
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void RegisterTableView::jumpToRow(int row) {
    executeDelayedItemsLayout();
    scrollTo(model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}

bool RegisterTableView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        layoutColumns();
    }
    return QTableView::viewportEvent(event);
}

void RegisterTableView::updateGeometries() {
    QTableView::updateGeometries();
    overlay->setGeometry(viewport()->geometry());
}

double RegisterTableView::columnsWidth() const {
    return viewport()->width() - 2 * registerSidePadding;
}

SyncColumn RegisterTableView::syncColumn() const {
    return syncColumnShown ? SyncColumn::shown : SyncColumn::hidden;
}

// Once per layout of the area, never per row.
void RegisterTableView::layoutColumns() {
    // A drag under way keeps its columns until it is let go.
    if (titlesHeld) {
        return;
    }
    const double available = columnsWidth();
    const auto widths = calculateRegisterColumnWidths(available, weights, syncColumn());
    const auto pixels = wholePixelWidths(widths);
    QHeaderView* header = horizontalHeader();
    layingOutColumns = true;
    header->resizeSection(0, paddingWidth);
    for (int column = 0; column < registerColumnCount; ++column) {
        header->resizeSection(column + 1, pixels[static_cast<std::size_t>(column)]);
    }
    header->resizeSection(RegisterTableModel::sectionCount - 1, paddingWidth);
    layingOutColumns = false;
    // Only while there is spare width to share: at their smallest the columns stay as they are.
    const bool resizable = available > minimumRegisterColumnsWidth(syncColumn());
    if (resizable != columnsResizable) {
        columnsResizable = resizable;
        for (int column = 0; column < registerColumnCount; ++column) {
            const bool draggable =
                resizable && isRegisterColumnResizable(static_cast<RegisterColumn>(column));
            header->setSectionResizeMode(column + 1,
                                         draggable ? QHeaderView::Interactive : QHeaderView::Fixed);
        }
    }
}

void RegisterTableView::titlesPressed(bool pressed) {
    titlesHeld = pressed;
    if (pressed) {
        draggedSection.reset();
        return;
    }
    const auto section = std::exchange(draggedSection, std::nullopt);
    if (section) {
        finishColumnDrag(*section);
    } else {
        layoutColumns();
    }
}

void RegisterTableView::finishColumnDrag(int section) {
    const auto column = RegisterTableModel::columnAt(section);
    const auto dragged =
        column ? weightsForDraggedColumn(columnsWidth(), weights, *column,
                                         horizontalHeader()->sectionSize(section), syncColumn())
               : std::nullopt;
    if (dragged) {
        weights = *dragged;
    }
    layoutColumns();
    if (dragged) {
        emit columnWeightsDragged(weights);
    }
}

bool RegisterTableView::isOnClearedBox(const QModelIndex& index, const QPoint& position) const {
    return index.isValid() && RegisterTableModel::columnAt(index.column()) == RegisterColumn::clr &&
           RegisterRowDelegate::clearedBoxRect(visualRect(index)).contains(position);
}

void RegisterTableView::mousePressEvent(QMouseEvent* event) {
    // Rows are selected by the window on click; the view's own selection stays unused.
    const QPoint position = event->position().toPoint();
    pressedIndex = indexAt(position);
    pressedOnClearedBox = isOnClearedBox(pressedIndex, position);
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

void RegisterTableView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    const QModelIndex released = indexAt(position);
    const bool sameCell = pressedIndex.isValid() && released == pressedIndex;
    const bool onBox = pressedOnClearedBox && isOnClearedBox(released, position);
    pressedIndex = QPersistentModelIndex();
    pressedOnClearedBox = false;
    event->accept();
    if (!sameCell || event->button() != Qt::LeftButton) {
        return;
    }
    if (onBox) {
        emit clearedBoxClicked(released.row());
    } else {
        emit rowChosen(released.row());
    }
}

void RegisterTableView::keyPressEvent(QKeyEvent* event) {
    // Key presses, not shortcuts: the view takes printable keys for its keyboard search before
    // any shortcut sees them. The view's own current cell is never shown, so the keys move the
    // chosen row instead.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier) {
        QTableView::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Space) {
        event->accept();
        emit clearedMarkKeyPressed();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        event->accept();
        emit chosenRowOpened();
    } else if (key == Qt::Key_Delete) {
        event->accept();
        emit chosenRowDeleteKeyPressed();
    } else if (const auto row = rowAfterMovementKey(key)) {
        event->accept();
        scrollTo(model()->index(*row, 0));
        emit rowChosen(*row);
    } else {
        QTableView::keyPressEvent(event);
    }
}

std::optional<int> RegisterTableView::rowAfterMovementKey(int key) const {
    const int rowCount = model()->rowCount();
    if (rowCount == 0) {
        return std::nullopt;
    }
    const int chosen = registerModel->selectedRowNumber();
    const int pageRows = std::max(1, viewport()->height() / registerRowHeight - 1);
    // With no row chosen (a change just reloaded the rows) the keys start from the rows in view,
    // so that the user keeps their place.
    const int topInView = std::max(0, rowAt(0));
    const int lastInView = rowAt(viewport()->height() - 1);
    const int bottomInView = lastInView < 0 ? rowCount - 1 : lastInView;
    int target = 0;
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_PageUp:
        target = chosen < 0 ? bottomInView : chosen - (key == Qt::Key_Up ? 1 : pageRows);
        break;
    case Qt::Key_Down:
    case Qt::Key_PageDown:
        target = chosen < 0 ? topInView : chosen + (key == Qt::Key_Down ? 1 : pageRows);
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = rowCount - 1;
        break;
    default:
        return std::nullopt;
    }
    return std::clamp(target, 0, rowCount - 1);
}

void RegisterTableView::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

void RegisterTableView::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click is a second press of the same row: on the Clr box its release toggles the
    // mark again; anywhere else on a row it also opens the row.
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton && pressedIndex.isValid() && !pressedOnClearedBox) {
        emit rowDoubleClicked(pressedIndex.row());
    }
}
