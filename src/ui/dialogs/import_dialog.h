// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_commit.h"
#include "import/import_file.h"
#include "models/account.h"
#include "models/transaction_search_criteria.h"
#include "rules/display_formats.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class ImportAccountMapping;
class ImportPreviewModel;
class ImportReadingForm;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTimer;
class QWidget;

// What the wizard opens with: the file, what was detected in it, the file as read with that,
// and the accounts to choose from.
struct ImportDialogInput {
    QString fileName;
    std::string bytes;
    ImportChoices offered;
    std::shared_ptr<const ImportedFile> read;
    std::vector<Account> accounts;
    std::optional<std::string> selectedAccountId;
    DisplayFormats formats; // how the preview writes dates and amounts
};

// The account the register shows once the wizard closes, and the rows the import wrote there.
struct ImportedRowsToShow {
    std::string accountId;
    std::optional<CreatedBetween> created;
};

// The import wizard. The first page chooses where the rows go (an account, or for a file of
// several accounts one per account) and how the file is read; the second previews every row
// with its status and category; the ticked rows are written on confirm, and the last page sums
// up per account what was written, skipped and refused. Reading the file and writing the rows
// run on the store thread, with a progress bar, so the window paints throughout. Cancel writes
// nothing. Accepted by Close once rows were written or a write stopped partway.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(QWidget* parent, ImportDialogInput input);

    // Where rows went and how far each write got, in file order; none until a write came back.
    const std::optional<std::vector<ImportOutcome>>& outcomes() const { return written; }
    // The first account rows were written to (else the first one written to at all).
    std::optional<ImportedRowsToShow> rowsToShow() const;

    // Refused while rows are being written: the write cannot be stopped halfway.
    void reject() override;

private:
    // One account of the file and where it goes; none for one the user skips.
    struct PlannedAccount {
        std::size_t fileAccount = 0;
        std::string label; // how the wizard names the file's account
        std::optional<ImportTarget> target;
        std::string targetName;
    };

    QWidget* buildChoicePage();
    QWidget* buildPreviewPage();
    QWidget* buildResultPage();
    QCoro::Task<> showPreview();
    QCoro::Task<> importTickedRows();
    // None while a new account is asked for without a name.
    std::optional<std::vector<PlannedAccount>> plannedAccounts() const;
    std::optional<ImportTarget> chosenTarget() const;
    std::optional<std::string> chosenAccountId() const;
    void showPreviewedAccount(int index);
    void showResult(const std::vector<ImportOutcome>& outcomes);
    void showWorking(const QString& text, int total);
    void showIdle(const QString& text);
    void updateButtons();

    ImportDialogInput input;
    bool isWorking = false;
    bool isWriting = false;
    std::optional<std::vector<ImportOutcome>> written;
    // The plan the preview was read for; its accounts with a target are the model's, in order.
    std::vector<PlannedAccount> previewed;
    std::shared_ptr<std::atomic<std::size_t>> rowsWrittenSoFar;

    QStackedWidget* pages = nullptr;
    QComboBox* account = nullptr;
    QWidget* newAccountFields = nullptr;
    QLineEdit* newAccountName = nullptr;
    QLineEdit* newAccountType = nullptr;
    ImportAccountMapping* mapping = nullptr;
    ImportReadingForm* reading = nullptr;
    QPushButton* next = nullptr;
    QComboBox* previewAccount = nullptr;
    QLabel* summary = nullptr;
    QTableView* table = nullptr;
    ImportPreviewModel* model = nullptr;
    QLabel* result = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* progressText = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* back = nullptr;
    QPushButton* confirm = nullptr;
    QPushButton* close = nullptr;
    QTimer* progressPoll = nullptr;
};
