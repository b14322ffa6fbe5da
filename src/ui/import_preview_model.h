// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_preview.h"
#include "rules/display_formats.h"

#include <QAbstractTableModel>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The rows of an import preview: a tick box (none for a row in error), the values that will be
// written, and the row's status with its reason. A file of several accounts has a preview for
// each account it imports, shown one at a time, each keeping its ticks and categories. A row's
// category is the file's, else the one offered from the payee's earlier rows (in italics), and
// can be typed over.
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

    // The first is shown; none shows nothing.
    void setPreviews(std::vector<std::shared_ptr<const ImportPreview>> previews);
    void showAccount(std::size_t index);
    std::size_t accountCount() const { return accounts.size(); }

    // The preview shown; null when none is.
    std::shared_ptr<const ImportPreview> preview() const;
    const std::vector<bool>& ticks() const;
    const std::shared_ptr<const ImportPreview>& previewOf(std::size_t index) const {
        return accounts[index].preview;
    }
    const std::vector<bool>& ticksOf(std::size_t index) const { return accounts[index].ticked; }
    // The category each row is written with.
    const std::vector<std::optional<std::string>>& categoriesOf(std::size_t index) const {
        return accounts[index].categories;
    }
    // Over every account.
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
    struct AccountRows {
        std::shared_ptr<const ImportPreview> preview;
        std::vector<bool> ticked;
        std::vector<std::optional<std::string>> categories;
        std::vector<bool> offered; // the category is the offer, not changed by the user
    };
    QVariant displayText(std::size_t row, int column) const;
    const AccountRows* shownRows() const;

    DisplayFormats formats;
    std::vector<AccountRows> accounts;
    std::size_t shown = 0;
};
