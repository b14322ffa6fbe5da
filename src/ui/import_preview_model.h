// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_preview.h"
#include "rules/display_formats.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

// The rows of an import preview: a tick box (none for a row in error), the values that will be
// written, and the row's status with its reason.
class ImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        tickColumn,
        dateColumn,
        payeeColumn,
        amountColumn,
        categoryColumn,
        memoColumn,
        statusColumn,
        reasonColumn,
        columnTotal
    };

    // Dates and amounts in the user's formats.
    ImportPreviewModel(QObject* parent, const DisplayFormats& formats);

    void setPreview(std::shared_ptr<const ImportPreview> preview);
    const std::shared_ptr<const ImportPreview>& preview() const { return shown; }
    const std::vector<bool>& ticks() const { return ticked; }
    std::size_t tickedCount() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void ticksChanged();

private:
    QVariant displayText(const ImportedRow& row, const ImportRowVerdict& verdict, int column) const;

    DisplayFormats formats;
    std::shared_ptr<const ImportPreview> shown;
    std::vector<bool> ticked;
};
