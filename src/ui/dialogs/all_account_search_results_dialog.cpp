// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/all_account_search_results_dialog.h"

#include "rules/money_text.h"
#include "rules/search_form.h"
#include "ui/icons.h"
#include "ui/search_results_model.h"
#include "ui/search_results_table_view.h"
#include "ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds the dialog with the results of a search over all accounts and handles opening and copying
// them. The matches sit in one read-only list shared with the model, so a sort changes the order
// the model shows and not the rows. Opening a line stores its row id and accepts the dialog.
// Copying writes the rows in the shown order and keeps that text until the model reports a changed
// layout.
const QColor buttonIconColor(0x45, 0x5A, 0x64);

QFrame* makeDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    // A plain frame draws its line in the foreground colour, so "color" sets the line itself.
    divider->setStyleSheet(QStringLiteral("color: #BDBDBD;"));
    return divider;
}

QLabel* makeSummaryLabel(QWidget* parent, const QString& objectName, const QString& text,
                         QFont::Weight weight) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Starts from the label's own font so that only the weight changes, not the family or size.
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

// The content takes 90% of the window's width and 72% of its height.
QSize contentSizeFor(const QWidget* parent) {
    // The size comes from the top-level window, even if the parent is a widget deep inside it.
    // Without a parent 1280 by 800 is assumed, which gives 1152 by 576. The caller's integer
    // arithmetic must multiply before it divides, as 72 / 100 alone would be 0.
    const QSize window = parent ? parent->window()->size() : QSize(1280, 800);
    return {window.width() * 9 / 10, window.height() * 72 / 100};
}

} // namespace

AllAccountSearchResultsDialog::AllAccountSearchResultsDialog(QWidget* parent,
                                                             AccountSearchMatches found,
                                                             const DisplayFormats& formats)
    : QDialog(parent)
    , rows(std::make_shared<const AccountSearchMatches>(std::move(found)))
    , formats(formats) {
    setObjectName(QStringLiteral("allAccountSearchResultsDialog"));
    setWindowTitle(QStringLiteral("Search Results - All Accounts"));
    // Read through the member, because the parameter was moved from in the initialiser list.
    const std::int64_t total = totalAmountCents(*rows);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(windowTitle(), this);
    makeHeading(heading);
    layout->addWidget(heading);

    auto* content = new QWidget(this);
    // Worked out once on opening; resizing the window behind it later does not change it.
    content->setFixedSize(contentSizeFor(parent));
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(8);
    // Shares ownership of the rows with this dialog, so no second copy of a large result is made.
    model = new SearchResultsModel(this, rows, formats);
    resultsTable = new SearchResultsTableView(content, model);
    resultsTable->setToolTip(QStringLiteral("Double-click a row to show it in its register."));
    contentLayout->addWidget(resultsTable, 1);
    contentLayout->addWidget(makeDivider(content));

    auto* summary = new QHBoxLayout();
    summary->setSpacing(6);
    summary->addStretch();
    summary->addWidget(makeSummaryLabel(content, QStringLiteral("resultsCountLabel"),
                                        toQString(searchResultsCountText(rows->size())),
                                        QFont::DemiBold));
    summary->addSpacing(18);
    summary->addWidget(makeSummaryLabel(content, QStringLiteral("resultsTotalCaption"),
                                        QStringLiteral("Total: "), QFont::Normal));
    auto* totalLabel = makeSummaryLabel(content, QStringLiteral("resultsTotalLabel"),
                                        toQString(formatMoney(total, formats.money)), QFont::Bold);
    // Some totals have no colour of their own; the label then keeps the normal text colour.
    if (const auto color = searchResultsTotalColor(total)) {
        QPalette colors = totalLabel->palette();
        colors.setColor(QPalette::WindowText, toQColor(*color));
        totalLabel->setPalette(colors);
    }
    summary->addWidget(totalLabel);
    contentLayout->addLayout(summary);
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    copyButton = new QPushButton(makeIcon(IconShape::copy, buttonIconColor),
                                 QStringLiteral("Copy Results"), this);
    copyButton->setObjectName(QStringLiteral("copyResultsButton"));
    // Keeps Enter from starting a copy by way of the default button.
    copyButton->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeResultsButton"));
    makeEmphasised(close);
    buttons->addWidget(copyButton);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(copyButton, &QPushButton::clicked, this, &AllAccountSearchResultsDialog::copyResults);
    // Close accepts just as opening a line does, but leaves openedRow empty, and that is how a
    // caller tells the two apart.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(resultsTable, &QAbstractItemView::activated, this,
            &AllAccountSearchResultsDialog::openLine);
    // A sort changes the copy's order.
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { copyText.reset(); });
}

// The line number is a position in the order shown, so the model has to translate it to a match.
// The row id is stored before accept(), because accept() signals the end and a listener may read
// it right away.
void AllAccountSearchResultsDialog::openLine(const QModelIndex& line) {
    if (line.isValid()) {
        openedRow = model->matchOnLine(line.row()).rowId;
        accept();
    }
}

void AllAccountSearchResultsDialog::copyResults() {
    // Built on the first copy and reused until a sort resets it, so repeated copies cost little.
    if (!copyText) {
        copyText =
            QString::fromStdString(searchResultsCopyText(*rows, formats, model->shownOrder()));
    }
    QApplication::clipboard()->setText(*copyText);
    // The button changes once and keeps its new look, while later clicks still fill the clipboard
    // and emit the signal.
    if (!copied) {
        copied = true;
        copyButton->setText(QStringLiteral("Copied"));
        copyButton->setIcon(makeIcon(IconShape::check, buttonIconColor));
    }
    emit resultsCopied(static_cast<qsizetype>(rows->size()));
}
