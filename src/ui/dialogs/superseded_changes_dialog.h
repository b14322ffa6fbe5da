// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QTableWidget;

// The changes of this computer that newer changes from another computer replaced: one line per
// row with its date, account, payee, amount and the fields replaced. Enter or a double click on a
// line (or "Go to Row") closes the dialog asking to show that row in its register.
class SupersededChangesDialog : public QDialog {
    Q_OBJECT
public:
    struct Line {
        std::int64_t rowId = 0;
        QString date;
        QString account;
        QString payee;
        QString amount;
        QString fields;
    };

    SupersededChangesDialog(QWidget* parent, std::vector<Line> lines);

    QTableWidget* table() const { return linesTable; }
    // The row (its rowid) the user chose to go to, when the dialog closed that way.
    std::optional<std::int64_t> chosenRowId() const { return chosenRow; }

private:
    void goToLine(int line);

    std::vector<Line> lines;
    QTableWidget* linesTable;
    std::optional<std::int64_t> chosenRow;
};
