// The transaction dialog's flow: opening it for a new or an edited row, and saving what it
// hands back as one store change (rows, balances and queue item together), then a reload.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "rules/calendar_date.h"
#include "rules/transaction_entry.h"
#include "rules/transaction_save.h"
#include "services/changes/register_change_service.h"
#include "services/store/local_db_service.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/transaction_dialog.h"
#include "ui/theme.h"

#include <QPointer>
#include <QUuid>

namespace {

// Runs one pass of the transaction dialog as a coroutine. The screen method gathers accounts,
// suggestions and starting texts, waits for the dialog, has the entries read into a date and an
// amount, and then picks a save helper by whether a row was passed in. Both helpers refresh the
// screen only after the change service has returned; if it throws, they log the error and leave
// the page as it was.
void logFailure(std::string_view step, const std::exception& error) {
    devLog("TRANSACTION DIALOG: " + std::string(step) + " failed: " + error.what());
}

std::string newUuid() {
    // The default text form of a QUuid is wrapped in braces; this gives the bare 36 characters.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

void saveEditedTransaction(MainScreen& screen, const RegisterTransaction& row,
                           const SaveValues& values, const TransactionFieldTexts& fields) {
    // Declared outside the try block so that the refresh can run after it: an exception from the
    // refresh is then not logged as a failed save.
    LocalTransactionMutationResult changed;
    try {
        changed = RegisterChangeService::editTransaction(
            TransactionEdit::of(editedTransaction(row, fields, values.date, values.amount)));
    } catch (const std::exception& error) {
        // Nothing was written; the page is not reloaded.
        logFailure("saving an edit", error);
        return;
    }
    screen.refreshAfterRowsChanged(changed);
}

void saveNewTransaction(MainScreen& screen, const Account& account, const SaveValues& values,
                        const TransactionDialogEntries& entries) {
    // A plain row needs only its own id, and the other two stay empty. A transfer gets three
    // different ids.
    NewTransactionIds ids{.row = newUuid(), .transferGroup = {}, .partner = {}};
    if (entries.transferAccount) {
        ids.transferGroup = newUuid();
        ids.partner = newUuid();
    }
    LocalTransactionMutationResult changed;
    try {
        changed = RegisterChangeService::addTransaction(newTransactionRows(
            entries.fields, values.date, values.amount, account, entries.transferAccount, ids));
    } catch (const std::exception& error) {
        logFailure("saving a new row", error);
        return;
    }
    screen.refreshAfterRowsChanged(changed);
}

} // namespace

QCoro::Task<> MainScreen::showTransactionDialog(std::optional<RegisterTransaction> transaction) {
    // The selected account is dereferenced below, so the flow ends here without one.
    if (!state.page.selectedAccount()) {
        co_return;
    }
    const auto accounts = state.page.accounts().value();
    if (!accounts) {
        // The transfer choice needs the account list; while it cannot be read the dialog stays
        // closed.
        devLog("TRANSACTION DIALOG: the account list is not loaded");
        co_return;
    }
    // A copy, because the selection can change while the coroutine is suspended. A new row goes to
    // the account that was selected when the dialog opened.
    const Account account = *state.page.selectedAccount();
    TransactionDialogContent content;
    content.isEdit = transaction.has_value();
    try {
        content.suggestions.categories = LocalDbService::getCategorySuggestions();
        content.suggestions.payees = LocalDbService::getPayeeSuggestions();
        content.suggestions.comments = LocalDbService::getCommentSuggestions();
    } catch (const std::exception& error) {
        logFailure("reading suggestions", error);
        co_return;
    }
    content.fields = initialTransactionFieldTexts(transaction, localToday());
    // Only a new row is offered transfer accounts; for an edit the list keeps its default.
    if (!transaction) {
        content.transferAccounts = transferAccountChoices(*accounts, account.id);
    }

    // The screen can be destroyed while the coroutine waits. The QPointer then turns null, whereas
    // `this` would dangle.
    QPointer<MainScreen> self(this);
    ScopedDialog<TransactionDialog> dialog(new TransactionDialog(this, std::move(content)));
    const int result = co_await openAndWait(dialog.get());
    // Tested before any member is touched after the wait. A cancelled dialog ends here too, with
    // nothing saved.
    if (!self || !dialog || result != QDialog::Accepted) {
        co_return;
    }
    const TransactionDialogEntries entries = dialog->entries();
    const SaveValues values = readSaveValues(entries.fields);
    if (!values.error.empty()) {
        // Nothing is written; the message says which entry to correct.
        showTransientMessage(toQString(values.error));
        co_return;
    }
    // The same condition set isEdit above, so the dialog's mode and the save path agree.
    if (transaction) {
        saveEditedTransaction(*this, *transaction, values, entries.fields);
    } else {
        saveNewTransaction(*this, account, values, entries);
    }
}
