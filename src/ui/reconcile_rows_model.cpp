// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/reconcile_rows_model.h"

#include "rules/money_text.h"
#include "rules/reconcile.h"
#include "ui/theme.h"

#include <algorithm>

// Offers uncleared transactions to a Qt view as a checkable table. The constructor collects and
// sorts their indexes once; after that a statement date only moves the length of the visible
// prefix, and table rows are resolved through listedRow. Ticks are held as transaction ids, so
// they do not depend on row positions. After construction the tick set changes only in setTicked
// and tickAllListed, which tell the view and the listeners when something really changed.
ReconcileRowsModel::ReconcileRowsModel(QObject* parent, std::vector<RegisterTransaction> rows,
                                       const std::vector<std::string>& keptTicks,
                                       const DisplayFormats& formats)
    : QAbstractTableModel(parent)
    , allRows(std::move(rows))
    , formats(formats) {
    const std::set<std::string> kept(keptTicks.begin(), keptTicks.end());
    for (std::size_t index = 0; index < allRows.size(); ++index) {
        if (!allRows[index].isCleared()) {
            uncleared.push_back(index);
            if (kept.contains(allRows[index].id)) {
                ticked.insert(allRows[index].id);
            }
        }
    }
    // Register order is by date already; the sort only makes the list's rule hold for any input.
    std::stable_sort(uncleared.begin(), uncleared.end(), [this](std::size_t a, std::size_t b) {
        // Rows of the same date keep their incoming order, because the sort is stable.
        return allRows[a].transactionDate < allRows[b].transactionDate;
    });
    // Every uncleared row is listed until a statement date is set.
    listedCount = uncleared.size();
}

void ReconcileRowsModel::setStatementDate(const std::optional<std::string>& date) {
    // A binary search, which needs all accepted rows to stand before all rejected ones; the sort
    // by date provides that. With rows of 1, 5 and 9 March and a statement date of 6 March, the
    // count becomes 2.
    const auto end =
        date ? std::partition_point(uncleared.begin(), uncleared.end(),
                                    [this, &date](std::size_t index) {
                                        return isListedForStatement(allRows[index], *date);
                                    })
             : uncleared.end();
    const auto count = static_cast<std::size_t>(end - uncleared.begin());
    if (count > listedCount) {
        // Qt expects the first and last row inclusive: growing from 2 to 5 announces rows 2 to 4.
        // listedCount must change between the begin and end calls, because rowCount reads it. An
        // equal count sends nothing.
        beginInsertRows({}, static_cast<int>(listedCount), static_cast<int>(count) - 1);
        listedCount = count;
        endInsertRows();
    } else if (count < listedCount) {
        beginRemoveRows({}, static_cast<int>(count), static_cast<int>(listedCount) - 1);
        listedCount = count;
        endRemoveRows();
    }
}

const RegisterTransaction& ReconcileRowsModel::listedRow(int row) const {
    // Two lookups: table row to position in uncleared, then to the index in allRows. There is no
    // range check, so row must be from 0 to rowCount() - 1.
    return allRows[uncleared[static_cast<std::size_t>(row)]];
}

void ReconcileRowsModel::toggle(int row) {
    if (row >= 0 && row < rowCount()) {
        setTicked(row, !ticked.contains(listedRow(row).id));
    }
}

void ReconcileRowsModel::tickAllListed() {
    bool changed = false;
    for (int row = 0; row < rowCount(); ++row) {
        // The insert stands first so that it runs for each row; the other way round, the "or"
        // would skip it after the first new tick.
        changed = ticked.insert(listedRow(row).id).second || changed;
    }
    // A change implies at least one listed row, so the last row index below is valid. One signal
    // covers the whole column.
    if (changed) {
        emit dataChanged(index(0, tick), index(rowCount() - 1, tick), {Qt::CheckStateRole});
        emit ticksChanged();
    }
}

// Ticks of rows hidden by the date do not count, so this can be false while tickedIds() is not
// empty.
bool ReconcileRowsModel::anyListedTicked() const {
    for (int row = 0; row < rowCount(); ++row) {
        if (ticked.contains(listedRow(row).id)) {
            return true;
        }
    }
    return false;
}

void ReconcileRowsModel::setTicked(int row, bool on) {
    const std::string& id = listedRow(row).id;
    // Either branch is true when the set already had the wanted state; returning then spares
    // listeners an empty signal.
    if (on ? !ticked.insert(id).second : ticked.erase(id) == 0) {
        return;
    }
    emit dataChanged(index(row, tick), index(row, tick), {Qt::CheckStateRole});
    emit ticksChanged();
}

int ReconcileRowsModel::rowCount(const QModelIndex& parent) const {
    // Cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(listedCount);
}

int ReconcileRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnTotal;
}

QVariant ReconcileRowsModel::data(const QModelIndex& index, int role) const {
    // Also turns away an index kept from before the list became shorter.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& row = listedRow(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::CheckStateRole:
        // An invalid value in the other columns keeps the view from drawing a check box there.
        return column == tick ? QVariant(ticked.contains(row.id) ? Qt::Checked : Qt::Unchecked)
                              : QVariant();
    case Qt::DisplayRole:
        switch (column) {
        case date:
            return QString::fromStdString(displayedDate(row.transactionDate, formats.dates));
        case check:
            return QString::fromStdString(row.checknumber.value_or(""));
        case payee:
            return QString::fromStdString(row.payee);
        case memo:
            return QString::fromStdString(row.comment.value_or(""));
        case payment:
            return toQString(paymentText(row.amount, formats.money));
        case deposit:
            return toQString(depositText(row.amount, formats.money));
        default:
            return {};
        }
    case Qt::ForegroundRole:
        if (column == payment) {
            return toQColor(paymentTextColor);
        }
        return column == deposit ? QVariant(toQColor(depositTextColor)) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(
            Qt::AlignVCenter |
            (column == payment || column == deposit ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

bool ReconcileRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != tick || role != Qt::CheckStateRole) {
        return false;
    }
    // Only the full Checked state ticks; a partial state counts as unticked.
    setTicked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ReconcileRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case date:
        return QStringLiteral("Date");
    case check:
        return QStringLiteral("Check");
    case payee:
        return QStringLiteral("Payee");
    case memo:
        return QStringLiteral("Memo");
    case payment:
        return QStringLiteral("Payment");
    case deposit:
        return QStringLiteral("Deposit");
    default:
        // The tick column ends up here and has an empty title.
        return QString();
    }
}

Qt::ItemFlags ReconcileRowsModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // This flag lets the view's delegate change the box on a click, which arrives in setData.
    return index.column() == tick ? flags | Qt::ItemIsUserCheckable : flags;
}
