// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/account_search_matches.h"
#include "rules/register_columns.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class FlowHost;
class RegisterController;

// The tools over the selected account's register. Each is a flow that reads the selection, the
// filter and the rows from the register, opens its dialogs on the window, and asks the register
// for a reload when it changed something; each finishes when every dialog it opened has closed.

// The selected account's filter, or a search over all accounts whose rows are shown in the
// results dialog; a row opened there is shown in its register.
QCoro::Task<> showTransactionSearchDialog(FlowHost& host, RegisterController& registerController,
                                          bool allAccounts = false);
QCoro::Task<> showAllAccountSearchResults(FlowHost& host, RegisterController& registerController,
                                          AccountSearchMatches rows);

// The selected account's reconcile view; finishes when what it handed back is written.
QCoro::Task<> showReconcileDialog(FlowHost& host, RegisterController& registerController);

// The import wizard for a file: the one given (dropped on the window), or one chosen first.
QCoro::Task<> showImportWizard(FlowHost& host, RegisterController& registerController,
                               std::optional<QString> fileName = {});
// Saves the rows the register shows (the whole register, or those of its filter) as CSV or QIF,
// by the file name chosen in the save dialog.
QCoro::Task<> showExportDialog(FlowHost& host, RegisterController& registerController);

// The reports window over the accounts as listed, open on the selected one. Its figures are read
// on the store thread.
QCoro::Task<> showReportsWindow(FlowHost& host, RegisterController& registerController);
// Prints the selected account's register (the rows shown, or a range of dates) on a printer
// chosen in the print dialog, or into a PDF file chosen in a save dialog, with the register's
// column widths.
QCoro::Task<> showPrintDialog(FlowHost& host, RegisterController& registerController,
                              ColumnWidthWeights columnWeights);
