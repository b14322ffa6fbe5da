// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"
#include "rules/display_formats.h"

#include <QAbstractTableModel>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The rows a statement can tick, as a table with a tick column: the uncleared rows dated on or
// before the statement date, in register order. It keeps every row not reconciled (the cleared
// ones count in the figures without being listed) and every tick, also of rows a date change
// hid, so that moving the date back shows them ticked again.
class ReconcileRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { tick, date, check, payee, memo, payment, deposit, columnTotal };

    // Ticks of rows it cannot list (cleared or deleted since they were kept) are dropped. Dates
    // and amounts are shown in the user's formats.
    ReconcileRowsModel(QObject* parent, std::vector<RegisterTransaction> rows,
                       const std::vector<std::string>& keptTicks, const DisplayFormats& formats);

    // Lists the rows up to this date; every uncleared row while there is none (the typed date
    // cannot be read).
    void setStatementDate(const std::optional<std::string>& date);
    // Ticks or unticks a listed row.
    void toggle(int row);
    // Ticks every listed row: all the uncleared rows up to the statement date.
    void tickAllListed();
    // Whether any listed row is ticked.
    bool anyListedTicked() const;

    const std::vector<RegisterTransaction>& rows() const { return allRows; }
    const std::set<std::string>& tickedIds() const { return ticked; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void ticksChanged();

private:
    void setTicked(int row, bool on);

    const RegisterTransaction& listedRow(int row) const;

    std::vector<RegisterTransaction> allRows;
    DisplayFormats formats;
    std::set<std::string> ticked;
    // The uncleared rows (indexes into allRows) by date; the listed ones are the first
    // listedCount of them, so a new date only adds or takes away rows at the end of the list.
    std::vector<std::size_t> uncleared;
    std::size_t listedCount = 0;
};
