// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/accounts_dialog.h"

#include "common/dev_log.h"
#include "rules/account_form.h"
#include "rules/register_texts.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/account_creation.h"
#include "ui/busy_indicator.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/account_form_dialog.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// Shows the accounts in a scrolling list and runs the add, edit and delete flows as coroutines. A
// flow waits for its dialog, hands the write to the store thread and then calls loadAccounts(),
// which refills state and has redraw() rebuild the entries. The list is never patched in place. A
// flow can outlive this dialog, so it holds a QPointer to it and tests that after a wait before
// touching any member.
constexpr int contentWidth = 500;
constexpr int entryHeight = 56;
// Eight entries of 56 pixels, 448 in all; a longer list scrolls.
constexpr int listMaximumHeight = 8 * entryHeight;

QToolButton* makeEntryButton(QWidget* parent, IconShape shape, const QString& tip,
                             const QString& objectName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(makeIcon(shape, QColor(0x54, 0x6E, 0x7A)));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

// The form's change as work for the store thread: an edit of `account` (keeping the balance as
// stored when the edit is written), or a new account.
std::function<void()> saveAccountWork(const std::optional<Account>& account,
                                      const AccountFormCheck& accepted) {
    if (account) {
        // The closure owns copies of the id and the values, because it runs on another thread and
        // must not refer to the form. accepted.values is dereferenced here, so call this only with
        // the outcome of an accepted form.
        return [id = account->id, values = *accepted.values] {
            LocalDbService::renameLocalAccount(id, values.accountType, values.name);
        };
    }
    return [add = addAccountWork(accepted)] { add(); };
}

void logFailure(std::string_view action, const std::exception& error) {
    devLog("ACCOUNTS DIALOG: " + std::string(action) + " failed: " + error.what());
}

} // namespace

AccountsDialog::AccountsDialog(QWidget* parent, MoneyFormat money)
    : QDialog(parent)
    , money(std::move(money))
    , content(new QStackedWidget(this))
    , listArea(new QScrollArea(this))
    , entries(new QVBoxLayout()) {
    setObjectName(QStringLiteral("accountsDialog"));
    setWindowTitle(QStringLiteral("Accounts"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* heading = new QLabel(QStringLiteral("Accounts"), this);
    makeHeading(heading);
    layout->addWidget(heading);

    auto* busyPage = new QWidget(content);
    auto* busyLayout = new QVBoxLayout(busyPage);
    busyLayout->addWidget(new BusyIndicator(32, toQColor(primaryColor), busyPage), 0,
                          Qt::AlignCenter);
    // Added first so that it is page 0, the index redraw() selects while loading.
    content->addWidget(busyPage);

    auto* listPage = new QWidget(listArea);
    listPage->setObjectName(QStringLiteral("accountList"));
    listPage->setLayout(entries);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);
    // This stretch stays the last item of the layout and pushes the entries to the top. redraw()
    // relies on it: it removes items until one is left and inserts new ones before it.
    entries->addStretch();
    listArea->setWidget(listPage);
    listArea->setWidgetResizable(true);
    listArea->setFrameShape(QFrame::NoFrame);
    listArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->addWidget(listArea);
    content->setFixedWidth(contentWidth);
    layout->addWidget(content);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* add = new QPushButton(QStringLiteral("Add Account"), this);
    add->setFlat(true);
    // Keeps Enter from pressing this button merely because it has the focus or comes first.
    add->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    makeEmphasised(close);
    buttons->addWidget(add);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(add, &QPushButton::clicked, this, &AccountsDialog::showAddForm);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    // Shows the loading page before the read, because a loadAccounts() that throws never reaches
    // its own redraw().
    redraw();
    try {
        loadAccounts();
    } catch (const std::exception& error) {
        logFailure("load", error); // the dialog keeps showing that it loads
    }
}

void AccountsDialog::showAddForm() {
    showAccountForm(std::nullopt);
}

// Reads the accounts on the calling thread and replaces the whole list. If the read throws, the
// state and the page shown stay as they were, and the callers catch and log the error.
void AccountsDialog::loadAccounts() {
    state.accounts = LocalDbService::getLocalAccounts();
    state.isLoading = false;
    redraw();
}

void AccountsDialog::redraw() {
    if (state.isLoading) {
        content->setCurrentIndex(0);
        content->setFixedHeight(entryHeight * 2);
        return;
    }
    // The old entries may be the sender of the signal that led here, so they go later.
    while (entries->count() > 1) {
        QWidget* entry = entries->takeAt(0)->widget();
        // Hiding and unparenting take the entry off the page at once, although its deletion waits
        // for the event loop.
        entry->hide();
        entry->setParent(nullptr);
        entry->deleteLater();
    }
    for (const auto& account : state.accounts) {
        // The index just before the stretch keeps the order of state.accounts: with two entries in
        // place the count is 3, so the next one goes in at 2, after both.
        entries->insertWidget(entries->count() - 1, makeEntry(account));
    }
    // The list takes only the height it needs, and scrolls beyond a screenful.
    const int listHeight = static_cast<int>(state.accounts.size()) * entryHeight;
    // Three accounts give 168 pixels; ten would give 560 and are held to 448.
    content->setFixedHeight(std::min(listHeight, listMaximumHeight));
    content->setCurrentWidget(listArea);
}

// Builds one line without a parent; inserting it into the layout in redraw() gives it to the list
// page, which then owns it.
QWidget* AccountsDialog::makeEntry(const Account& account) {
    auto* entry = new QWidget();
    entry->setObjectName(QStringLiteral("accountEntry"));
    entry->setFixedHeight(entryHeight);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(8, 4, 0, 4);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = new QLabel(QString::fromStdString(account.name), entry);
    name->setObjectName(QStringLiteral("accountEntryName"));
    // The name is free text, so it is shown literally and never as markup.
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-size: 15px;"));
    auto* type = new QLabel(QString::fromStdString(account.accountType), entry);
    type->setObjectName(QStringLiteral("accountEntryType"));
    type->setTextFormat(Qt::PlainText);
    type->setStyleSheet(QStringLiteral("color: #607D8B;"));
    texts->addWidget(name);
    texts->addWidget(type);
    row->addLayout(texts, 1);

    auto* edit = makeEntryButton(entry, IconShape::edit, QStringLiteral("Edit"),
                                 QStringLiteral("editAccountButton"));
    auto* remove = makeEntryButton(entry, IconShape::remove, QStringLiteral("Delete"),
                                   QStringLiteral("deleteAccountButton"));
    row->addWidget(edit);
    row->addWidget(remove);

    // The account is captured by value, because a reload replaces the vector it came from while a
    // form may still need it.
    connect(edit, &QToolButton::clicked, this, [this, account] { showAccountForm(account); });
    connect(remove, &QToolButton::clicked, this, [this, account] { deleteAccount(account); });
    return entry;
}

// The account is taken by value since the coroutine goes on after the caller's argument is gone.
// The form and the write both follow from it: empty adds, filled edits.
QCoro::Task<> AccountsDialog::showAccountForm(std::optional<Account> account) {
    QPointer<AccountsDialog> self(this);
    ScopedDialog<AccountFormDialog> form(new AccountFormDialog(this, account, money));
    const int result = co_await openAndWait(form.get());
    // The form is a child of this dialog and can be destroyed with it or on its own, so both are
    // tested before the form's fields are read.
    if (!self || !form || result != QDialog::Accepted) {
        co_return;
    }
    try {
        // The form is read here, before the wait begins, and the work carries its own copies from
        // then on.
        co_await onStoreThread(saveAccountWork(account, form->accepted()));
        // If the dialog went away during the write, the change is still made and only the reload
        // is skipped.
        if (self) {
            loadAccounts();
        }
    } catch (const std::exception& error) {
        logFailure(account ? "edit" : "add", error);
    }
}

// Counts the account's rows first, because the question names the number, then asks, and deletes
// only on a clear yes. The account is a copy, so it stays valid through all three waits.
QCoro::Task<> AccountsDialog::deleteAccount(Account account) {
    QPointer<AccountsDialog> self(this);
    std::int64_t rowCount = 0;
    try {
        rowCount =
            co_await onStoreThread(std::bind(&LocalDbService::accountTransactionCount, account.id));
    } catch (const std::exception& error) {
        // Without the count no question is asked, and so nothing is deleted.
        logFailure("counting the rows", error);
        co_return;
    }
    if (!self) {
        co_return;
    }
    // Deleting cannot be undone, so the answer a stray Enter gives is Cancel.
    ScopedDialog<ConfirmDialog> confirmation(
        new ConfirmDialog(this, {.title = QStringLiteral("Delete Account?"),
                                 .message = toQString(deleteAccountMessage(account.name, rowCount)),
                                 .confirmText = QStringLiteral("Delete"),
                                 .emphasiseConfirm = false,
                                 .cancelByDefault = true}));
    confirmation->setObjectName(QStringLiteral("deleteAccountDialog"));
    const int result = co_await openAndWait(confirmation.get());
    // Cancel and Escape both end here, with the store untouched.
    if (!self || result != QDialog::Accepted) {
        co_return;
    }
    try {
        co_await onStoreThread(std::bind(&LocalDbService::softDeleteLocalAccount, account.id));
        if (self) {
            loadAccounts();
        }
    } catch (const std::exception& error) {
        // A failed delete is only logged; the list keeps the entries from the last successful
        // read.
        logFailure("delete", error);
    }
}
