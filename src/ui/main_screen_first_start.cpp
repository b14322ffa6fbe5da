// The first step while the program holds no account.

#include "ui/main_screen.h"

#include "ui/dialogs/accounts_dialog.h"
#include "ui/flow_launcher.h"

void MainScreen::addFirstAccount() {
    // The accounts flow opens its dialog before it first waits, so the dialog is there now; the
    // flow then reloads the page once the dialog is closed, as it does from the settings.
    launchFlow(showAccountsDialog(), "accounts");
    for (auto* dialog : findChildren<AccountsDialog*>()) {
        if (dialog->isVisible()) {
            dialog->showAddForm();
            return;
        }
    }
}
