// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/register_table_model.h"

#include "rules/date_style.h"
#include "rules/money_text.h"
#include "rules/reconcile.h"
#include "rules/register_colors.h"
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

namespace {

// Serves a register to a table view, including rows that are counted but not read yet. View rows
// are numbered over the whole register, with unread.before rows ahead of the loaded ones and
// unread.after behind them, so lookups shift between a view row and an index into rows. The data
// method answers from the loaded transaction, the chosen row and the display settings, whose
// setters announce only the roles they affect. New rows either fill unread places, keeping the
// numbering, or reset the model and drop the chosen row.
const RegisterTableModel::Rows noRows;

Qt::Alignment alignmentOf(RegisterColumn column) {
    switch (registerColumnAlignment(column)) {
    case ColumnAlignment::right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlignment::centre:
        return Qt::AlignCenter;
    case ColumnAlignment::left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

QString optionalText(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace

RegisterTableModel::RegisterTableModel(QObject* parent)
    : QAbstractTableModel(parent) {
    // Goes through the setter so that the first size is rounded like later ones. No rows are set
    // yet, so nothing is announced.
    setRegisterFontSize(14);
}

// Section 0 belongs to no register column, so sections stand one above the column values: section
// 1 is the column with value 0. Sections past registerColumnCount have no column either.
std::optional<RegisterColumn> RegisterTableModel::columnAt(int section) {
    if (section < 1 || section > registerColumnCount) {
        return std::nullopt;
    }
    return static_cast<RegisterColumn>(section - 1);
}

void RegisterTableModel::setRows(std::shared_ptr<const Rows> next, UnreadRows nextUnread) {
    // Compares the pointers, not the contents, so changed rows have to arrive in a new vector.
    if (next == rows) {
        return;
    }
    if (fillsUnreadRows(next, nextUnread)) {
        // The same register with more of it read: every row keeps its place, so the table keeps
        // its scroll position and chosen row.
        rows = std::move(next);
        unread = nextUnread;
        // An empty role list tells the view that every role may have changed. This is enough
        // without a reset because the row count is the same as before.
        emitAllCellsChanged({});
        return;
    }
    // Rows and counts may change only between the begin and end calls, as the view's indexes are
    // invalid from here on.
    beginResetModel();
    rows = std::move(next);
    unread = nextUnread;
    // The old row number means nothing among the new rows, so the caller has to choose a row again
    // after a reset.
    selectedId.reset();
    selectedRow = -1;
    endResetModel();
}

// True when next covers the same total and holds the first loaded row at the same view row. With
// 100 unread before 50 loaded rows, a next of 150 rows and none unread keeps the total of 150, and
// its row 100 must have the id of the old row 0. The test that nextUnread.before is not the larger
// comes ahead of the subtraction, which is unsigned and would wrap, and the size test keeps the
// lookup below in range.
bool RegisterTableModel::fillsUnreadRows(const std::shared_ptr<const Rows>& next,
                                         UnreadRows nextUnread) const {
    if (!rows || !next || !unread.any() || rows->empty() ||
        next->size() + nextUnread.before + nextUnread.after !=
            static_cast<std::size_t>(rowCount()) ||
        nextUnread.before > unread.before || unread.before - nextUnread.before >= next->size()) {
        return false;
    }
    return (*next)[unread.before - nextUnread.before].id == rows->front().id;
}

void RegisterTableModel::setSelectedTransactionId(const std::optional<std::string>& id) {
    if (id == selectedId) {
        return;
    }
    const int previousRow = selectedRow;
    selectedId = id;
    selectedRow = -1;
    if (id && rows) {
        const auto found = std::find_if(rows->begin(), rows->end(),
                                        [&id](const auto& row) { return row.id == *id; });
        if (found != rows->end()) {
            // The search gives an index among the loaded rows; adding the unread ones before them
            // makes it a view row.
            selectedRow = static_cast<int>(unread.before) + static_cast<int>(found - rows->begin());
        }
    }
    // Only the row that loses the highlight and the one that gains it are repainted; -1 stands for
    // no row. Going from row 3 to row 7 announces just these two.
    for (const int row : {previousRow, selectedRow}) {
        if (row >= 0) {
            emit dataChanged(index(row, 0), index(row, sectionCount - 1), {Qt::BackgroundRole});
        }
    }
}

// The pointer leads into the shared rows, so it must not be kept beyond the next setRows.
const RegisterTransaction* RegisterTableModel::selectedTransaction() const {
    return selectedRow >= 0 ? transactionAt(selectedRow) : nullptr;
}

void RegisterTableModel::setRowColorTheme(const std::string& theme) {
    if (theme != rowColorTheme) {
        rowColorTheme = theme;
        emitAllCellsChanged({Qt::BackgroundRole});
    }
}

void RegisterTableModel::setRegisterFontSize(double size) {
    QFont font;
    // The stored size is used as it is; a font cannot be drawn smaller than one pixel.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    // Compared after rounding, so a change from 14 to 14.4 gives the same font and no repaint.
    if (font != registerFont) {
        registerFont = font;
        emitAllCellsChanged({Qt::FontRole});
    }
}

void RegisterTableModel::setFormats(const DisplayFormats& next) {
    if (next != formats) {
        formats = next;
        // Tooltips repeat the cell's text, so they change with the formats too.
        emitAllCellsChanged({Qt::DisplayRole, Qt::ToolTipRole});
    }
}

void RegisterTableModel::setReconciledThrough(const std::optional<std::string>& date) {
    if (date != reconciledThrough) {
        reconciledThrough = date;
        emitAllCellsChanged({reconciledRole, Qt::ToolTipRole});
    }
}

const RegisterTransaction* RegisterTableModel::transactionAt(int row) const {
    const auto& loaded = rows ? *rows : noRows;
    // The subtraction wraps for a row before the loaded ones, so the result counts only once the
    // row has passed the first test below. With 100 unread before 50 loaded rows, row 99 gives
    // null, row 100 the first loaded row and row 150 null again.
    const auto index = static_cast<std::size_t>(row) - unread.before;
    return row >= static_cast<int>(unread.before) && index < loaded.size() ? &loaded[index]
                                                                           : nullptr;
}

// The reverse of transactionAt. It looks through the loaded rows only, so a transaction not read
// yet gives no row.
std::optional<int> RegisterTableModel::rowOfTransaction(const std::string& id) const {
    const auto& loaded = rows ? *rows : noRows;
    const auto found = std::find_if(loaded.begin(), loaded.end(),
                                    [&id](const RegisterTransaction& row) { return row.id == id; });
    if (found == loaded.end()) {
        return std::nullopt;
    }
    return static_cast<int>(unread.before + static_cast<std::size_t>(found - loaded.begin()));
}

// Unread rows count as well, so the view spans the whole register from the start: 100 before, 50
// loaded and 25 after make 175. A valid parent has no rows, as the table is flat.
int RegisterTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !rows
               ? 0
               : static_cast<int>(unread.before + rows->size() + unread.after);
}

int RegisterTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : sectionCount;
}

QVariant RegisterTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    // Answered ahead of the column and transaction checks, so sections without a column and rows
    // not yet read still get their stripe or the chosen row's colour.
    if (role == Qt::BackgroundRole) {
        return toQColor(index.row() == selectedRow ? selectedRowColor
                                                   : rowColor(rowColorTheme, index.row()));
    }
    const auto column = columnAt(index.column());
    if (!column) {
        return {};
    }
    const RegisterTransaction* read = transactionAt(index.row());
    if (!read) {
        return {}; // shown empty until the rest of the register is read
    }
    const RegisterTransaction& row = *read;
    switch (role) {
    case Qt::DisplayRole:
        return cellText(row, *column);
    case reconciledRole:
        return column == RegisterColumn::clr && isReconciled(row, reconciledThrough);
    // An invalid value means no tooltip. Clr has no text of its own and explains only the
    // reconciled mark.
    case Qt::ToolTipRole: {
        if (column == RegisterColumn::clr) {
            return isReconciled(row, reconciledThrough) ? QStringLiteral("Reconciled") : QVariant();
        }
        const QVariant text = cellText(row, *column);
        return registerColumnHasHoverText(*column) && !text.toString().isEmpty() ? text
                                                                                 : QVariant();
    }
    case Qt::CheckStateRole:
        if (column == RegisterColumn::clr) {
            return row.isCleared() ? Qt::Checked : Qt::Unchecked;
        }
        if (column == RegisterColumn::sync) {
            return row.isSynced ? Qt::Checked : Qt::Unchecked;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Wrapped as Qt::Alignment because the row delegate reads it back as exactly that type.
        return QVariant::fromValue(alignmentOf(*column));
    case Qt::ForegroundRole:
        if (column == RegisterColumn::payment) {
            return toQColor(paymentTextColor);
        }
        if (column == RegisterColumn::deposit) {
            return toQColor(depositTextColor);
        }
        return {};
    case Qt::FontRole:
        return registerFont;
    default:
        return {};
    }
}

QVariant RegisterTableModel::cellText(const RegisterTransaction& row, RegisterColumn column) const {
    switch (column) {
    case RegisterColumn::date:
        return QString::fromStdString(displayedDate(row.transactionDate, formats.dates));
    case RegisterColumn::check:
        return optionalText(row.checknumber);
    case RegisterColumn::payee:
        return QString::fromStdString(row.payee);
    case RegisterColumn::category:
        return optionalText(row.category);
    case RegisterColumn::comment:
        return optionalText(row.comment);
    case RegisterColumn::payment:
        return toQString(paymentText(row.amount, formats.money));
    case RegisterColumn::deposit:
        return toQString(depositText(row.amount, formats.money));
    case RegisterColumn::balance:
        return toQString(formatMoney(row.balance, formats.money));
    case RegisterColumn::transfer:
        return optionalText(row.sourceTransferName);
    // These two are drawn from the check state and the reconciled role, so they have no text.
    case RegisterColumn::clr:
    case RegisterColumn::sync:
        break;
    }
    return QString();
}

QVariant RegisterTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        return {};
    }
    const auto column = columnAt(section);
    switch (role) {
    case Qt::DisplayRole:
        // The titles are indexed by the column's value, not by the section, which is one higher.
        return column ? toQString(registerColumnTitles[static_cast<int>(*column)]) : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column ? alignmentOf(*column) : Qt::AlignLeft);
    default:
        return {};
    }
}

Qt::ItemFlags RegisterTableModel::flags(const QModelIndex& index) const {
    // Rows are selected by the window, not by the view, and nothing is edited in place.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void RegisterTableModel::emitAllCellsChanged(const QList<int>& roles) {
    // Without rows there is no last cell to name, and the range would be made of invalid indexes.
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, sectionCount - 1), roles);
    }
}
