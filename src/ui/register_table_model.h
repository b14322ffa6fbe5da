// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"
#include "rules/display_formats.h"
#include "rules/register_columns.h"
#include "rules/register_page_state.h"

#include <QAbstractTableModel>
#include <QFont>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The register rows as table cells. The rows are shared with the window's loaded list; cell
// texts are made only when a visible cell asks for them. Sections 0 and 12 are the free strips
// at the left and the right of every row, which carry only the row's background.
class RegisterTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Rows = std::vector<RegisterTransaction>;
    static constexpr int sectionCount = registerColumnCount + 2;
    // The Clr cell's mark beyond its check state: a cleared row that is also reconciled.
    static constexpr int reconciledRole = Qt::UserRole + 1;

    explicit RegisterTableModel(QObject* parent);

    static int sectionOf(RegisterColumn column) { return static_cast<int>(column) + 1; }
    // The register column of a section; none for the two padding sections.
    static std::optional<RegisterColumn> columnAt(int section);

    // Resets the table only when a different list is handed in. Rows not read yet stand before
    // and after the list as empty rows.
    void setRows(std::shared_ptr<const Rows> rows, UnreadRows unread = {});
    void setSelectedTransactionId(const std::optional<std::string>& id);
    void setRowColorTheme(const std::string& theme);
    void setRegisterFontSize(double size);
    // How dates and amounts are written in the cells.
    void setFormats(const DisplayFormats& next);
    // Rows cleared on or before this date are reconciled; none reconciles no row.
    void setReconciledThrough(const std::optional<std::string>& date);

    // None for a row not read yet.
    const RegisterTransaction* transactionAt(int row) const;
    // The line of the row with this id; none while it is not among the rows read.
    std::optional<int> rowOfTransaction(const std::string& id) const;
    // The chosen row; none while no listed row is chosen.
    const RegisterTransaction* selectedTransaction() const;
    // The chosen row's number in the list, or -1.
    int selectedRowNumber() const { return selectedRow; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Whether `next` is the shown register with rows read in place of some that were not.
    bool fillsUnreadRows(const std::shared_ptr<const Rows>& next, UnreadRows nextUnread) const;
    QVariant cellText(const RegisterTransaction& row, RegisterColumn column) const;
    void emitAllCellsChanged(const QList<int>& roles);

    std::shared_ptr<const Rows> rows;
    UnreadRows unread;
    std::optional<std::string> selectedId;
    int selectedRow = -1;
    std::string rowColorTheme = "blue";
    DisplayFormats formats;
    std::optional<std::string> reconciledThrough;
    QFont registerFont;
};
