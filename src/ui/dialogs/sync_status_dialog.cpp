// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/sync_status_dialog.h"

#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lays out a sync report as a heading, five lines of text and an OK button. The wording comes from
// syncStatusTitle and syncStatusLines; the code here decides just the order, grouping and spacing.
// The report is read once in the constructor and not kept, so later changes to it do not show in
// an open dialog.
constexpr int contentWidth = 360;
constexpr int groupGap = 8;

// The label starts as a child of the dialog and is moved to the widget that owns the column once
// the layout takes it. Plain text format shows characters such as < as they are instead of letting
// Qt detect markup.
void addLine(QWidget* dialog, QVBoxLayout* column, const std::string& text, const char* name) {
    auto* line = new QLabel(QString::fromStdString(text), dialog);
    line->setObjectName(QString::fromLatin1(name));
    line->setTextFormat(Qt::PlainText);
    column->addWidget(line);
}

} // namespace

SyncStatusDialog::SyncStatusDialog(QWidget* parent, const SyncStatusReport& report)
    : QDialog(parent) {
    setObjectName(QStringLiteral("syncStatusDialog"));
    const QString title = QString::fromStdString(syncStatusTitle(report));
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(20);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("syncStatusTitle"));
    makeHeading(heading);
    layout->addWidget(heading);

    const SyncStatusLines lines = syncStatusLines(report);
    auto* content = new QWidget(this);
    content->setFixedWidth(contentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // The tight spacing keeps the lines of a group together, and groupGap sets the groups apart:
    // server status, then queue and last sync, then the two counts.
    column->setSpacing(2);
    addLine(this, column, lines.serverStatus, "serverStatusLine");
    column->addSpacing(groupGap);
    addLine(this, column, lines.pendingQueue, "pendingQueueLine");
    addLine(this, column, lines.lastSync, "lastSyncLine");
    column->addSpacing(groupGap);
    addLine(this, column, lines.accounts, "accountCountLine");
    addLine(this, column, lines.transactions, "transactionCountLine");
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("syncStatusOkButton"));
    makeEmphasised(ok);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
