// SPDX-License-Identifier: GPL-3.0-or-later
// The transaction dialog's flow: opening it for a new or an edited row, and saving what it
// hands back as one store change (rows, balances and queue item together), then a reload.

#include "common/dev_log.h"
#include "rules/calendar_date.h"
#include "rules/register_texts.h"
#include "rules/transaction_entry.h"
#include "rules/transaction_save.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/controllers/register_controller.h"
#include "ui/controllers/register_suggestions.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/transaction_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/flows/flow_host.h"
#include "ui/theme.h"

#include <QPointer>
#include <QUuid>
#include <atomic>
#include <functional>

namespace {

void logFailure(std::string_view step, const std::exception& error) {
    devLog("TRANSACTION DIALOG: " + std::string(step) + " failed: " + error.what());
}

std::string newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// The store change that saves the dialog's entries: an edit of `transaction`, or a new row (and
// for a transfer its partner) in `account`. Made here rather than as a lambda inside the
// coroutine that awaits it (see onStoreThread).
std::function<LocalTransactionMutationResult()>
saveWork(const std::optional<RegisterTransaction>& transaction, const Account& account,
         const TransactionDialogEntries& entries) {
    const SaveValues& values = entries.values;
    if (transaction) {
        const TransactionEdit edit = TransactionEdit::of(
            editedTransaction(*transaction, entries.fields, values.date, values.amount));
        return [edit] { return RegisterChangeService::editTransaction(edit); };
    }
    NewTransactionIds ids{.row = newUuid(), .transferGroup = {}, .partner = {}};
    if (entries.transferAccount) {
        ids.transferGroup = newUuid();
        ids.partner = newUuid();
    }
    const NewTransactionRows rows = newTransactionRows(entries.fields, values.date, values.amount,
                                                       account, entries.transferAccount, ids);
    return [rows] { return RegisterChangeService::addTransaction(rows); };
}

} // namespace

QCoro::Task<>
RegisterController::showTransactionDialog(std::optional<RegisterTransaction> transaction) {
    if (!state.selectedAccount()) {
        host.showTransientMessage(toQString(newTransactionNeedsAccountText));
        co_return;
    }
    // "Save and New" opens the next row's dialog on the date just saved.
    std::optional<std::string> nextDate = co_await enterTransaction(std::move(transaction), {});
    while (nextDate) {
        nextDate = co_await enterTransaction(std::nullopt, std::move(nextDate));
    }
}

QCoro::Task<std::optional<std::string>>
RegisterController::enterTransaction(std::optional<RegisterTransaction> transaction,
                                     std::optional<std::string> date) {
    if (!state.selectedAccount()) {
        co_return std::nullopt;
    }
    const auto accounts = state.accounts().value();
    if (!accounts) {
        // The transfer choice needs the account list; while it cannot be read the dialog stays
        // closed.
        devLog("TRANSACTION DIALOG: the account list is not loaded");
        co_return std::nullopt;
    }
    const Account account = *state.selectedAccount();
    TransactionDialogContent content;
    content.isEdit = transaction.has_value();
    QPointer<RegisterController> self(this);
    const bool readAgainWhenOpen = lastSuggestions.has_value();
    if (!readAgainWhenOpen) {
        const bool read = co_await readDialogSuggestions("reading suggestions");
        if (!read) {
            co_return std::nullopt;
        }
    }
    content.suggestions = *lastSuggestions;
    content.fields = initialTransactionFieldTexts(transaction, localToday(), host.formats().money);
    content.money = host.formats().money;
    if (date) {
        content.fields.date = *date;
    }
    if (!transaction) {
        content.transferAccounts = transferAccountChoices(*accounts, account.id);
    }

    const TransactionSuggestions offered = content.suggestions;
    ScopedDialog<TransactionDialog> dialog(
        new TransactionDialog(host.dialogParent(), std::move(content)));
    if (readAgainWhenOpen) {
        launchFlow(refreshDialogSuggestions(dialog.get(), offered), "reading suggestions");
    }
    const int result = co_await openAndWait(dialog.get());
    if (!self || !dialog || result != QDialog::Accepted) {
        co_return std::nullopt;
    }
    // The dialog closes only on entries it could read.
    const TransactionDialogEntries entries = dialog->entries();
    const StoreWork work(*this);
    LocalTransactionMutationResult changed;
    std::optional<std::string> failure;
    try {
        changed = co_await onStoreThread(saveWork(transaction, account, entries));
    } catch (const std::exception& error) {
        logFailure(transaction ? "saving an edit" : "saving a new row", error);
        failure = error.what();
    }
    if (!self) {
        co_return std::nullopt;
    }
    if (failure) {
        // Nothing was written; the page is not reloaded.
        host.showTransientMessage(toQString(transactionNotSavedText) +
                                  QString::fromStdString(*failure));
        co_return std::nullopt;
    }
    refreshAfterRowsChanged(changed);
    if (!entries.thenNew) {
        co_return std::nullopt;
    }
    co_return entries.values.date;
}

QCoro::Task<bool> RegisterController::readDialogSuggestions(std::string_view step) {
    QPointer<RegisterController> self(this);
    TransactionSuggestions suggestions;
    try {
        const StoreWork work(*this);
        suggestions = co_await onStoreThread(&readSuggestions);
    } catch (const std::exception& error) {
        logFailure(step, error);
        co_return false;
    }
    if (!self) {
        co_return false;
    }
    lastSuggestions = std::move(suggestions);
    co_return true;
}

QCoro::Task<> RegisterController::refreshDialogSuggestions(QPointer<TransactionDialog> dialog,
                                                           TransactionSuggestions offered) {
    // On a failure the dialog keeps the lists it opened with; `read` holds only while the window
    // exists.
    const bool read = co_await readDialogSuggestions("reading suggestions again");
    if (read && dialog && *lastSuggestions != offered) {
        dialog->setSuggestions(*lastSuggestions);
    }
}
