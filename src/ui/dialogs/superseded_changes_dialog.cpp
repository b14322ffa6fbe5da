// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/superseded_changes_dialog.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Shows a read-only table of replaced changes and lets one of them be picked. The constructor
// takes over the lines and fills one table row per line in the same order, so a table row number
// is also the index into lines; goToLine relies on that to turn the current or activated row into
// a rowId. It stores that id and accepts, while Close rejects and leaves chosenRow empty, which is
// how a caller tells the two outcomes apart.
QTableWidgetItem* makeCell(const QString& text, Qt::Alignment alignment = Qt::AlignLeft) {
    auto* cell = new QTableWidgetItem(text);
    // Without the editable flag a cell stays read-only whatever edit triggers the table has.
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cell->setTextAlignment(alignment | Qt::AlignVCenter);
    return cell;
}

} // namespace

// The row count is taken from the member, not from the parameter, which has been moved from by
// then. This depends on lines being declared before linesTable in the class, since members are
// initialised in that order.
SupersededChangesDialog::SupersededChangesDialog(QWidget* parent, std::vector<Line> shown)
    : QDialog(parent)
    , lines(std::move(shown))
    , linesTable(new QTableWidget(static_cast<int>(lines.size()), 5, this)) {
    setObjectName(QStringLiteral("supersededChangesDialog"));
    setWindowTitle(QStringLiteral("Changes Replaced"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(windowTitle(), this);
    makeHeading(heading);
    layout->addWidget(heading);
    auto* note = new QLabel(QStringLiteral("Another computer changed these fields later than this "
                                           "one did, so its values were kept."),
                            this);
    note->setObjectName(QStringLiteral("supersededChangesNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    linesTable->setObjectName(QStringLiteral("supersededChangesTable"));
    linesTable->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Account"),
                                           QStringLiteral("Payee"), QStringLiteral("Amount"),
                                           QStringLiteral("Replaced")});
    linesTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    linesTable->setSelectionMode(QAbstractItemView::SingleSelection);
    linesTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the buttons instead of stepping through the cells.
    linesTable->setTabKeyNavigation(false);
    linesTable->verticalHeader()->hide();
    linesTable->horizontalHeader()->setStretchLastSection(true);
    for (int index = 0; index < static_cast<int>(lines.size()); ++index) {
        const Line& line = lines[static_cast<std::size_t>(index)];
        linesTable->setItem(index, 0, makeCell(line.date));
        linesTable->setItem(index, 1, makeCell(line.account));
        linesTable->setItem(index, 2, makeCell(line.payee));
        linesTable->setItem(index, 3, makeCell(line.amount, Qt::AlignRight));
        linesTable->setItem(index, 4, makeCell(line.fields));
    }
    // The widths are measured from the cells present now, so this has to come after the filling
    // loop.
    linesTable->resizeColumnsToContents();
    linesTable->setMinimumSize(620, 220);
    // A current row from the start lets "Go to Row" work without a click in the table first. With
    // no lines there is nothing to select and the button is disabled below.
    if (!lines.empty()) {
        linesTable->selectRow(0);
    }
    layout->addWidget(linesTable, 1);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* goTo = new QPushButton(QStringLiteral("&Go to Row"), this);
    goTo->setObjectName(QStringLiteral("goToRowButton"));
    goTo->setEnabled(!lines.empty());
    makeEmphasised(goTo);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeSupersededButton"));
    // Push buttons in a dialog are auto-default, so without this Enter could end up pressing
    // Close.
    close->setAutoDefault(false);
    buttons->addWidget(goTo);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(goTo, &QPushButton::clicked, this, [this] { goToLine(linesTable->currentRow()); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(linesTable, &QAbstractItemView::activated, this,
            [this](const QModelIndex& line) { goToLine(line.row()); });
    linesTable->setFocus();
}

// Going nowhere is a normal case: currentRow is -1 when no cell is current, and the dialog then
// stays open. The id is stored before accept, so it can already be read by whatever reacts to the
// dialog closing.
void SupersededChangesDialog::goToLine(int line) {
    if (line >= 0 && line < static_cast<int>(lines.size())) {
        chosenRow = lines[static_cast<std::size_t>(line)].rowId;
        accept();
    }
}
