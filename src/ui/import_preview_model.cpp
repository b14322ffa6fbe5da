// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/import_preview_model.h"

#include "rules/date_style.h"
#include "rules/money_text.h"
#include "ui/theme.h"

#include <QColor>

namespace {

QString optionalText(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace

ImportPreviewModel::ImportPreviewModel(QObject* parent, const DisplayFormats& formats)
    : QAbstractTableModel(parent)
    , formats(formats) {}

void ImportPreviewModel::setPreview(std::shared_ptr<const ImportPreview> preview) {
    beginResetModel();
    shown = std::move(preview);
    ticked.clear();
    if (shown) {
        for (const auto& verdict : shown->verdicts) {
            ticked.push_back(isTickedAtFirst(verdict.status));
        }
    }
    endResetModel();
    emit ticksChanged();
}

std::size_t ImportPreviewModel::tickedCount() const {
    return static_cast<std::size_t>(std::count(ticked.begin(), ticked.end(), true));
}

int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ticked.size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnTotal;
}

QVariant ImportPreviewModel::displayText(const ImportedRow& row, const ImportRowVerdict& verdict,
                                         int column) const {
    switch (column) {
    case dateColumn:
        return row.date ? toQString(displayedDate(*row.date, formats.dates)) : QString();
    case payeeColumn:
        return optionalText(row.payee);
    case amountColumn:
        return row.amountCents ? toQString(formatMoney(*row.amountCents, formats.money))
                               : QString();
    case categoryColumn:
        return optionalText(row.category);
    case memoColumn:
        return optionalText(row.memo);
    case statusColumn:
        return toQString(importRowStatusText(verdict.status));
    case reasonColumn:
        return QString::fromStdString(verdict.reason);
    default:
        return {};
    }
}

QVariant ImportPreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const ImportRowVerdict& verdict = shown->verdicts[row];
    if (role == Qt::CheckStateRole && index.column() == tickColumn && canBeTicked(verdict.status)) {
        return ticked[row] ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole) {
        return displayText(shown->rows()[row], verdict, index.column());
    }
    // A long reason does not fit its column.
    if (role == Qt::ToolTipRole && index.column() == reasonColumn && !verdict.reason.empty()) {
        return QString::fromStdString(verdict.reason);
    }
    if (role == Qt::ForegroundRole && index.column() == statusColumn) {
        switch (verdict.status) {
        case ImportRowStatus::fresh:
            return QColor(0x2E, 0x7D, 0x32);
        case ImportRowStatus::duplicate:
            return QColor(0xEF, 0x6C, 0x00);
        case ImportRowStatus::error:
            return QColor(0xC6, 0x28, 0x28);
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == amountColumn) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant ImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case dateColumn:
        return QStringLiteral("Date");
    case payeeColumn:
        return QStringLiteral("Payee");
    case amountColumn:
        return QStringLiteral("Amount");
    case categoryColumn:
        return QStringLiteral("Category");
    case memoColumn:
        return QStringLiteral("Memo");
    case statusColumn:
        return QStringLiteral("Status");
    case reasonColumn:
        return QStringLiteral("Reason");
    default:
        return QString();
    }
}

Qt::ItemFlags ImportPreviewModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == tickColumn &&
        canBeTicked(shown->verdicts[static_cast<std::size_t>(index.row())].status)) {
        flags |= Qt::ItemIsUserCheckable;
    }
    return flags;
}

bool ImportPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) {
        return false;
    }
    ticked[static_cast<std::size_t>(index.row())] = value.value<Qt::CheckState>() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit ticksChanged();
    return true;
}
