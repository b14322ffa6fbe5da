// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/import_preview_model.h"

#include "common/text.h"
#include "rules/date_style.h"
#include "rules/money_text.h"
#include "ui/theme.h"

#include <QColor>
#include <QFont>
#include <algorithm>

namespace {

// Shows import previews as a table, one account at a time, and holds what the user changes in
// them. setPreviews() gives each preview its own ticks, categories and offer marks, which run
// parallel to the preview's verdicts, so one row number indexes them all. `shown` picks the
// account that data(), flags() and setData() work on. The previews are shared and const: edits go
// only into the parallel lists, which the caller reads back with ticksOf() and categoriesOf().
// Changes to ticks emit ticksChanged().
QString optionalText(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

} // namespace

ImportPreviewModel::ImportPreviewModel(QObject* parent, const DisplayFormats& formats)
    : QAbstractTableModel(parent)
    , formats(formats) {}

// Replaces all accounts and goes back to the first. Earlier ticks and typed categories are
// dropped.
void ImportPreviewModel::setPreviews(std::vector<std::shared_ptr<const ImportPreview>> previews) {
    // The reset makes views discard their indexes, which would otherwise point into the old rows.
    beginResetModel();
    accounts.clear();
    shown = 0;
    for (auto& preview : previews) {
        AccountRows rows;
        const auto& read = preview->rows();
        // The verdicts set the number of rows, so rows() must hold at least as many.
        for (std::size_t i = 0; i < preview->verdicts.size(); ++i) {
            rows.ticked.push_back(isTickedAtFirst(preview->verdicts[i].status));
            const auto& offer = preview->suggestedCategories;
            // The list of offers may be shorter than the rows, or empty; a row past its end has no
            // offer.
            const bool offered = i < offer.size() && offer[i].has_value();
            rows.categories.push_back(offered ? offer[i] : read[i].category);
            rows.offered.push_back(offered);
        }
        // Moved only after the loop, which still reads through `preview`.
        rows.preview = std::move(preview);
        accounts.push_back(std::move(rows));
    }
    endResetModel();
    // Sent after the reset, so a listener that calls tickedCount() gets the new rows.
    emit ticksChanged();
}

// An index out of range, or the one already shown, changes nothing. ticksChanged() is not sent,
// since the count covers all accounts and stays the same.
void ImportPreviewModel::showAccount(std::size_t index) {
    if (index >= accounts.size() || index == shown) {
        return;
    }
    beginResetModel();
    shown = index;
    endResetModel();
}

// Null when there are no accounts. The pointer leads into `accounts`, so it holds only until the
// next setPreviews().
const ImportPreviewModel::AccountRows* ImportPreviewModel::shownRows() const {
    return shown < accounts.size() ? &accounts[shown] : nullptr;
}

std::shared_ptr<const ImportPreview> ImportPreviewModel::preview() const {
    const auto* rows = shownRows();
    return rows ? rows->preview : nullptr;
}

const std::vector<bool>& ImportPreviewModel::ticks() const {
    // A reference has to refer to something even when no account is shown, hence the lasting empty
    // list.
    static const std::vector<bool> none;
    const auto* rows = shownRows();
    return rows ? rows->ticked : none;
}

// With 3 ticks in one account and 2 in another this gives 5, whichever is shown.
std::size_t ImportPreviewModel::tickedCount() const {
    std::size_t count = 0;
    for (const auto& account : accounts) {
        count += static_cast<std::size_t>(
            std::count(account.ticked.begin(), account.ticked.end(), true));
    }
    return count;
}

// A table's cells have no children, so a valid parent has no rows. Without accounts ticks() is
// empty and the count is 0.
int ImportPreviewModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ticks().size());
}

int ImportPreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnTotal;
}

// Does not check `index`; data() has done so. A missing date or amount gives an empty cell, while
// an amount of 0 is still written out. The tick column falls to the default and has no text.
QVariant ImportPreviewModel::displayText(std::size_t index, int column) const {
    const auto& account = accounts[shown];
    const ImportedRow& row = account.preview->rows()[index];
    const ImportRowVerdict& verdict = account.preview->verdicts[index];
    switch (column) {
    case dateColumn:
        return row.date ? toQString(displayedDate(*row.date, formats.dates)) : QString();
    case payeeColumn:
        return optionalText(row.payee);
    case amountColumn:
        return row.amountCents ? toQString(formatMoney(*row.amountCents, formats.money))
                               : QString();
    case categoryColumn:
        return optionalText(account.categories[index]);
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
    // This check has to come first: with no accounts rowCount() is 0, and accounts[shown] below
    // would be out of range.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const auto& account = accounts[shown];
    const ImportRowVerdict& verdict = account.preview->verdicts[row];
    const bool offeredCategory = index.column() == categoryColumn && account.offered[row];
    // A row that cannot be ticked falls through to the empty value at the end, and a view draws no
    // box for that.
    if (role == Qt::CheckStateRole && index.column() == tickColumn && canBeTicked(verdict.status)) {
        return account.ticked[row] ? Qt::Checked : Qt::Unchecked;
    }
    // The editor opens with the same text that the cell shows.
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return displayText(row, index.column());
    }
    // A long reason does not fit its column.
    if (role == Qt::ToolTipRole && index.column() == reasonColumn && !verdict.reason.empty()) {
        return QString::fromStdString(verdict.reason);
    }
    if (role == Qt::ToolTipRole && offeredCategory) {
        return QStringLiteral("Offered: the category most of this payee's rows have. Type to "
                              "change it.");
    }
    if (role == Qt::FontRole && offeredCategory) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (role == Qt::ForegroundRole && offeredCategory) {
        return QColor(0x45, 0x5A, 0x64);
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
    // Vertical headers get no text, so the rows are not numbered.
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
    if (!index.isValid() || index.row() >= rowCount()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A row that cannot be ticked cannot have its category changed either.
    const bool writable = canBeTicked(
        accounts[shown].preview->verdicts[static_cast<std::size_t>(index.row())].status);
    if (index.column() == tickColumn && writable) {
        flags |= Qt::ItemIsUserCheckable;
    }
    if (index.column() == categoryColumn && writable) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool ImportPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // For an invalid index this number is meaningless, but flags() then gives no flags, so neither
    // branch below uses it.
    const auto row = static_cast<std::size_t>(index.row());
    if (role == Qt::CheckStateRole && (flags(index) & Qt::ItemIsUserCheckable)) {
        accounts[shown].ticked[row] = value.value<Qt::CheckState>() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit ticksChanged();
        return true;
    }
    if (role == Qt::EditRole && (flags(index) & Qt::ItemIsEditable)) {
        // Typing " Food " stores "Food"; blanks alone clear the category.
        const std::string typed = trimmed(value.toString().toStdString());
        accounts[shown].categories[row] = typed.empty() ? std::nullopt : std::optional(typed);
        // Once typed over, the category no longer counts as an offer, even when the text is the
        // same.
        accounts[shown].offered[row] = false;
        // No roles are named, because the font, colour and tooltip may change along with the text.
        emit dataChanged(index, index);
        return true;
    }
    return false;
}
