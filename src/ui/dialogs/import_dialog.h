// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_commit.h"
#include "import/import_file.h"
#include "models/account.h"
#include "rules/display_formats.h"

#include <QDialog>
#include <atomic>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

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

// What the wizard opens with: the file, what was detected in it, and the accounts to choose from.
struct ImportDialogInput {
    QString fileName;
    std::string bytes;
    ImportChoices offered;
    std::vector<Account> accounts;
    std::optional<std::string> selectedAccountId;
    DisplayFormats formats; // how the preview writes dates and amounts
};

// The import wizard. The first page chooses the account (or a new one) and how the file is read;
// the second previews every row with its status, and the ticked rows are written on confirm.
// Reading the file and writing the rows run on the store thread, with a progress bar, so the
// window paints throughout. Cancel writes nothing. Accepted once rows were written, or when the
// user closes the report of a write that stopped partway.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    ImportDialog(QWidget* parent, ImportDialogInput input);

    // Where rows went and how far the write got; none until a write came back.
    const std::optional<ImportOutcome>& outcome() const { return written; }

    // Refused while rows are being written: the write cannot be stopped halfway.
    void reject() override;

private:
    QWidget* buildChoicePage();
    QWidget* buildPreviewPage();
    QCoro::Task<> showPreview();
    QCoro::Task<> importTickedRows();
    // None when a new account is asked for without a name.
    std::optional<ImportTarget> chosenTarget() const;
    std::optional<std::string> chosenAccountId() const;
    void showWorking(const QString& text, int total);
    void showIdle(const QString& text);
    void updateButtons();

    ImportDialogInput input;
    bool isWorking = false;
    bool isWriting = false;
    std::optional<ImportOutcome> written;
    std::shared_ptr<std::atomic<std::size_t>> rowsWrittenSoFar;

    QStackedWidget* pages = nullptr;
    QComboBox* account = nullptr;
    QWidget* newAccountFields = nullptr;
    QLineEdit* newAccountName = nullptr;
    QLineEdit* newAccountType = nullptr;
    ImportReadingForm* reading = nullptr;
    QPushButton* next = nullptr;
    QLabel* summary = nullptr;
    QTableView* table = nullptr;
    ImportPreviewModel* model = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* progressText = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* back = nullptr;
    QPushButton* confirm = nullptr;
    QPushButton* close = nullptr;
    QTimer* progressPoll = nullptr;
};
