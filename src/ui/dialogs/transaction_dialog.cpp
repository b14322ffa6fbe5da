// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/transaction_dialog.h"

#include "ui/dialogs/dialog_buttons.h"
#include "ui/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Collects the entries of a new or edited transaction and closes with them once they can be read
// without a problem. Changes in the form lead to updateSaveButton, which enables or disables
// saving, and to fitToWindow, which sizes the dialog from its parent window. Both save buttons and
// Ctrl+Enter end in trySave, which either shows the problem or keeps the values and accepts;
// entries then hands everything over. The transfer row and "Save and New" exist only for a new
// transaction, so their pointers are tested before use. The parent window must not be null.
constexpr int widestContent = 1000;
constexpr int transferAccountWidth = 250;
// Room the dialog needs around its content: margins, heading and buttons.
constexpr int dialogFrameHeight = 160;
// Keeps part of the form visible over a low window: at a window height of 300 the room left is 300
// - 160 = 140, which is raised to 160.
constexpr int lowestContentHeight = 160;

} // namespace

// The initialisers move the transfer accounts and money out of dialogContent, so the code below
// must use the members for these two. The other parts of dialogContent are not moved and stay
// readable.
TransactionDialog::TransactionDialog(QWidget* window, TransactionDialogContent dialogContent)
    : QDialog(window)
    , transferAccounts(std::move(dialogContent.transferAccounts))
    , money(std::move(dialogContent.money))
    , scrollArea(new QScrollArea(this))
    , content(new QWidget(scrollArea))
    , form(new TransactionForm(dialogContent.fields, dialogContent.suggestions, content)) {
    setObjectName(QStringLiteral("transactionDialog"));
    const QString title = dialogContent.isEdit ? QStringLiteral("Edit Transaction")
                                               : QStringLiteral("New Transaction");
    setWindowTitle(title);

    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(16);
    contentLayout->addWidget(form);
    if (!dialogContent.isEdit) {
        contentLayout->addWidget(buildTransferRow());
    }
    contentLayout->addStretch();
    scrollArea->setObjectName(QStringLiteral("transactionContentScroller"));
    scrollArea->setWidget(content);
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    // fitToWindow adds the vertical bar's width to the area, so the content fits across and needs
    // no horizontal scrolling.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(16);
    // The dialog always takes the size its content asks for; fitToWindow decides that.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("transactionDialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    makeHeading(heading);
    layout->addWidget(heading);
    layout->addWidget(scrollArea);
    problemLabel = new QLabel(this);
    problemLabel->setObjectName(QStringLiteral("entryProblemLabel"));
    problemLabel->setTextFormat(Qt::PlainText);
    problemLabel->setWordWrap(true);
    QPalette problemColors = problemLabel->palette();
    problemColors.setColor(QPalette::WindowText, toQColor(errorTextColor));
    problemLabel->setPalette(problemColors);
    // While hidden the label takes no room; when trySave shows it, the fixed-size constraint makes
    // the dialog grow to fit.
    problemLabel->hide();
    layout->addWidget(problemLabel);

    // The confirm button must not accept by itself, or the dialog would close before trySave has
    // checked the entries.
    const auto buttons = addCancelAndConfirm(this, layout, QStringLiteral("Save"),
                                             /*emphasiseConfirm=*/true, /*confirmAccepts=*/false);
    buttons.cancel->setObjectName(QStringLiteral("cancelButton"));
    saveButton = buttons.confirm;
    saveButton->setObjectName(QStringLiteral("saveButton"));
    // Enter in a field moves on to the next one; it must never reach Save.
    saveButton->setDefault(false);
    saveButton->setAutoDefault(false);
    connect(saveButton, &QPushButton::clicked, this, [this] { trySave(false); });
    if (!dialogContent.isEdit) {
        saveAndNewButton = new QPushButton(QStringLiteral("Save and New"), this);
        saveAndNewButton->setObjectName(QStringLiteral("saveAndNewButton"));
        saveAndNewButton->setAutoDefault(false);
        // This expects the button row to be the last item of the layout, so nothing may be added
        // to the layout between addCancelAndConfirm and here.
        auto* buttonRow = static_cast<QBoxLayout*>(layout->itemAt(layout->count() - 1)->layout());
        buttonRow->insertWidget(buttonRow->indexOf(saveButton), saveAndNewButton);
        connect(saveAndNewButton, &QPushButton::clicked, this, [this] { trySave(true); });
    }
    // Ctrl+Enter saves from any field, as a click on Save would.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // Return is the main key and Enter the one on the number pad; Qt treats them as different
        // keys.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [this] {
            // The shortcut fires whatever state the button is in, so the check keeps it from
            // saving entries the button would refuse.
            if (saveButton->isEnabled()) {
                trySave(false);
            }
        });
    }
    connect(form, &TransactionForm::saveRelevantTextChanged, this,
            &TransactionDialog::updateSaveButton);
    connect(form, &TransactionForm::arrangementChanged, this, &TransactionDialog::fitToWindow);
    // The dialog follows the window's size through eventFilter. Qt drops the filter when the
    // dialog is destroyed.
    window->installEventFilter(this);

    // The signals report later changes only, so the first state and size are set here, once the
    // form and the buttons exist.
    updateSaveButton();
    fitToWindow();
    form->setFocus();
}

// The texts and the transfer account are read from the fields now, while values and thenNew come
// from the last successful trySave. They are meaningful only after the dialog was accepted.
TransactionDialogEntries TransactionDialog::entries() const {
    TransactionDialogEntries entered{.fields = form->fieldTexts(),
                                     .transferAccount = {},
                                     .values = savedValues,
                                     .thenNew = savedThenNew};
    if (transferBox && transferBox->isChecked()) {
        const int chosen = transferAccountBox->currentIndex();
        // The list was filled in the order of transferAccounts, so its index fits both. With no
        // account chosen the index is -1 and transferAccount stays empty.
        if (chosen >= 0 && static_cast<std::size_t>(chosen) < transferAccounts.size()) {
            entered.transferAccount = transferAccounts[static_cast<std::size_t>(chosen)];
        }
    }
    return entered;
}

// Takes 85 percent of the window up to the widest content: a window of 1000 gives 850, and one of
// 1400 gives 1190, cut to 1000.
int TransactionDialog::contentWidthFor(int windowWidth) {
    return std::min(windowWidth * 85 / 100, widestContent);
}

bool TransactionDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) {
        fitToWindow();
        // The dialog takes its new size at once and stays centred over the window.
        layout()->activate();
        const QWidget* window = parentWidget();
        // Subtracting the dialog's own centre turns the window's centre into a top left corner.
        // With the window's centre at (800, 500) and a dialog of 600 by 400, whose centre is (299,
        // 199), the dialog moves to (501, 301).
        move(window->mapToGlobal(window->rect().center()) - rect().center());
    }
    // The event is passed on rather than swallowed, so the window still handles its own resize.
    return QDialog::eventFilter(watched, event);
}

QWidget* TransactionDialog::buildTransferRow() {
    auto* row = new QWidget(content);
    transferBox = new QCheckBox(QStringLiteral("Transfer"), row);
    transferBox->setObjectName(QStringLiteral("transferCheckBox"));
    transferAccountBox = new QComboBox(row);
    transferAccountBox->setObjectName(QStringLiteral("transferAccountBox"));
    transferAccountBox->setFixedWidth(transferAccountWidth);
    transferAccountBox->setPlaceholderText(QStringLiteral("Transfer account"));
    for (const auto& account : transferAccounts) {
        transferAccountBox->addItem(QString::fromStdString(account.name));
    }
    // An index of -1 shows the placeholder and counts as no account chosen.
    transferAccountBox->setCurrentIndex(-1);
    // The row keeps its height while the list is hidden.
    QSizePolicy keepsPlace = transferAccountBox->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    transferAccountBox->setSizePolicy(keepsPlace);
    transferAccountBox->hide();

    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    layout->addWidget(transferBox);
    layout->addWidget(transferAccountBox);
    layout->addStretch();

    // Connected last because this row is built before saveButton exists; an earlier index change
    // would reach updateSaveButton too soon.
    connect(transferBox, &QCheckBox::toggled, this, &TransactionDialog::onTransferToggled);
    connect(transferAccountBox, &QComboBox::currentIndexChanged, this,
            &TransactionDialog::updateSaveButton);
    return row;
}

void TransactionDialog::onTransferToggled(bool ticked) {
    // Ticking or unticking always starts the choice of account afresh.
    transferAccountBox->setCurrentIndex(-1);
    transferAccountBox->setVisible(ticked);
    // Resetting the index signals a change only if an account was chosen, so a plain tick needs
    // this call to update the buttons.
    updateSaveButton();
}

void TransactionDialog::updateSaveButton() {
    const auto texts = form->fieldTexts();
    const bool isTransfer = transferBox && transferBox->isChecked();
    const bool hasTransferAccount = transferAccountBox && transferAccountBox->currentIndex() >= 0;
    const bool enabled = isTransactionSaveEnabled(texts.payee, texts.payment, texts.deposit,
                                                  isTransfer, hasTransferAccount);
    saveButton->setEnabled(enabled);
    if (saveAndNewButton) {
        saveAndNewButton->setEnabled(enabled);
    }
}

// On a problem the dialog stays open with the message and the marked field, and savedValues is
// left untouched. On success the values and thenNew are stored before accept, so entries is
// complete for whatever reacts to the closing.
void TransactionDialog::trySave(bool thenNew) {
    SaveValues values = readSaveValues(form->fieldTexts(), money);
    if (values.problemField) {
        problemLabel->setText(QString::fromStdString(values.error));
        problemLabel->show();
        form->markProblemField(*values.problemField);
        return;
    }
    savedValues = std::move(values);
    savedThenNew = thenNew;
    accept();
}

// The order matters: the form is arranged for the width first, because its arrangement decides the
// height measured afterwards. For a window of 1000 by 700 the width is 850 and the height limit
// 540; content 400 high gets an area of 850 by 400, while content 600 high gets 540 and scrolls.
void TransactionDialog::fitToWindow() {
    const QWidget* window = parentWidget();
    const int width = contentWidthFor(window->width());
    form->arrangeForWidth(width);
    content->setFixedWidth(width);
    // Brings the layout up to date at once, so that the size hint below reflects the new
    // arrangement.
    content->layout()->activate();
    const int contentHeight = content->sizeHint().height();
    const int heightLimit = std::max(lowestContentHeight, window->height() - dialogFrameHeight);
    const bool scrolls = contentHeight > heightLimit;
    // The bar gets extra width of its own, so it does not cover or squeeze the content.
    const int scrollBarWidth = scrolls ? scrollArea->verticalScrollBar()->sizeHint().width() : 0;
    scrollArea->setFixedSize(width + scrollBarWidth, std::min(contentHeight, heightLimit));
}
