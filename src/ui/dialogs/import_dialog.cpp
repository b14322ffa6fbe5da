// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/import_dialog.h"

#include "import/import_preview.h"
#include "import/import_summary.h"
#include "import/payee_categories.h"
#include "rules/account_form.h"
#include "services/store_thread/store_thread.h"
#include "ui/flow_launcher.h"
#include "ui/import_account_mapping.h"
#include "ui/import_preview_model.h"
#include "ui/import_reading_form.h"
#include "ui/theme.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The data of the account choice that stands for an account still to be made.
const QString newAccountChoice;

// The values are indices into the page stack, so their order must match the order in which the
// constructor adds the pages.
enum Page { choicePage, previewPage, resultPage };

// What the store thread needs to know of one planned account: its position among the file's
// accounts and the existing account its rows go to.
struct AccountToPreview {
    std::size_t fileAccount = 0;
    std::optional<std::string> accountId; // none for an account still to be made
};

using Previews = std::vector<std::shared_ptr<const ImportPreview>>;

// The work handed to the store thread, made outside the coroutines that await it (see
// onStoreThread). The file as read when the wizard opened serves while the choices are the same.
Previews readPreviews(std::string bytes, ImportChoices choices,
                      std::shared_ptr<const ImportedFile> read,
                      std::vector<AccountToPreview> accounts) {
    // A null `read` means the choices differ from those the file was opened with, so the bytes are
    // parsed again. The previews then share this one parsed file.
    if (!read) {
        read = std::make_shared<const ImportedFile>(readImportFile(bytes, choices));
    }
    // Read once, before the loop, so every account of the file is previewed against the same
    // history.
    const PayeeCategories history = mostFrequentCategories(readPayeeCategoryCounts());
    Previews previews;
    // One preview per entry, in the order given. The dialog later matches previews to its plan by
    // position alone, so none may be dropped or moved.
    for (const auto& account : accounts) {
        previews.push_back(std::make_shared<const ImportPreview>(
            previewImport(read, account.fileAccount, account.accountId, history)));
    }
    return previews;
}

// Everything needed to write one account's rows, held by value or shared ownership, so the store
// thread does not reach into the dialog or its model.
struct PartToWrite {
    ImportTarget target;
    std::shared_ptr<const ImportPreview> preview;
    std::vector<bool> ticks;
    std::vector<std::optional<std::string>> categories;
};

// The ticked rows are picked here too: copying 100,000 of them held up the window.
std::vector<ImportOutcome> writeParts(std::vector<PartToWrite> parts,
                                      std::optional<CsvSettingsToKeep> keep,
                                      std::shared_ptr<std::atomic<std::size_t>> writtenSoFar) {
    std::vector<ImportPart> rows;
    for (const auto& part : parts) {
        rows.push_back({part.target, tickedRows(*part.preview, part.ticks, part.categories)});
    }
    // The callback captures its own shared pointer to the counter, which therefore stays valid
    // even if the dialog is destroyed before the write ends.
    return commitImport(rows, keep,
                        [writtenSoFar](std::size_t count) { writtenSoFar->store(count); });
}

QString formatName(ImportFormat format) {
    switch (format) {
    case ImportFormat::csv:
        return QStringLiteral("CSV");
    case ImportFormat::qif:
        return QStringLiteral("QIF");
    case ImportFormat::ofx:
        return QStringLiteral("OFX");
    }
    // Reached only by a value outside the enumerators; the switch has no default.
    return {};
}

QPushButton* addButton(QWidget* parent, QHBoxLayout* row, const QString& text,
                       const QString& objectName) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    // A push button in a QDialog is auto-default unless told otherwise, and Enter in a text field
    // could then press it.
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// Each form sizes its own label column, so forms stacked on one page gave their fields different
// left edges (the account choice stood left of the fields under it). Every label takes the width
// of the widest, which lines the fields up.
void alignFieldColumns(const std::vector<QFormLayout*>& forms) {
    std::vector<QWidget*> labels;
    int widest = 0;
    for (const auto* form : forms) {
        // A null form is skipped: the choice page passes two of them when the file holds several
        // accounts, as it then builds neither account form.
        for (int row = 0; form && row < form->rowCount(); ++row) {
            const auto* item = form->itemAt(row, QFormLayout::LabelRole);
            if (item && item->widget()) {
                labels.push_back(item->widget());
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
        }
    }
    // A second pass, because the widest label is known only after all forms are measured. Labels
    // of 60 and 95 pixels both end up at least 95 wide.
    for (auto* label : labels) {
        label->setMinimumWidth(widest);
    }
}

// A file that has not been read counts as 0 accounts, which gives it the single-account form of
// the choice page.
std::size_t fileAccountCount(const ImportDialogInput& input) {
    return input.read ? input.read->accounts.size() : 0;
}

} // namespace

// The signals are connected only after the pages are built, because the builders decide which of
// `account` and `mapping` exists. `updateButtons` comes last, since it reads widgets from the
// pages and the button row alike.
ImportDialog::ImportDialog(QWidget* parent, ImportDialogInput dialogInput)
    : QDialog(parent)
    , input(std::move(dialogInput))
    , rowsWrittenSoFar(std::make_shared<std::atomic<std::size_t>>(0)) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("Import"));
    // On a small screen the buttons stayed below its edge.
    resize(QSize(960, 640).boundedTo(screen()->availableGeometry().size()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    auto* heading = new QLabel(QStringLiteral("Import"), this);
    makeHeading(heading);
    layout->addWidget(heading);
    auto* file = new QLabel(
        QStringLiteral("%1 (%2)").arg(QFileInfo(input.fileName).fileName(),
                                      formatName(input.offered.format.value_or(ImportFormat::csv))),
        this);
    file->setObjectName(QStringLiteral("importFileLabel"));
    file->setTextFormat(Qt::PlainText);
    layout->addWidget(file);

    pages = new QStackedWidget(this);
    // The order of these three calls gives the pages the indices named in `Page`.
    pages->addWidget(buildChoicePage());
    pages->addWidget(buildPreviewPage());
    pages->addWidget(buildResultPage());
    layout->addWidget(pages, 1);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("importProgressBar"));
    progressText = new QLabel(this);
    progressText->setObjectName(QStringLiteral("importProgressLabel"));
    progressText->setTextFormat(Qt::PlainText);
    progressText->setWordWrap(true);
    layout->addWidget(progress);
    layout->addWidget(progressText);
    progress->hide();
    progressText->hide();

    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    cancel =
        addButton(this, buttons, QStringLiteral("Cancel"), QStringLiteral("importCancelButton"));
    back = addButton(this, buttons, QStringLiteral("Back"), QStringLiteral("importBackButton"));
    next = addButton(this, buttons, QStringLiteral("Next"), QStringLiteral("importNextButton"));
    confirm =
        addButton(this, buttons, QStringLiteral("Import"), QStringLiteral("importConfirmButton"));
    close = addButton(this, buttons, QStringLiteral("Close"), QStringLiteral("importCloseButton"));
    makeEmphasised(next);
    makeEmphasised(confirm);
    makeEmphasised(close);
    layout->addLayout(buttons);

    // The store thread only stores a number in the shared counter; this timer carries it to the
    // bar on the window's own thread, about 20 times a second. It runs only during a write.
    progressPoll = new QTimer(this);
    progressPoll->setInterval(50);
    connect(progressPoll, &QTimer::timeout, this,
            [this] { progress->setValue(static_cast<int>(rowsWrittenSoFar->load())); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(next, &QPushButton::clicked, this,
            [this] { launchFlow(showPreview(), "import preview"); });
    connect(back, &QPushButton::clicked, this, [this] {
        // The page is switched first because `showIdle` refreshes the buttons for the current
        // page. The empty text also removes errors left from the preview.
        pages->setCurrentIndex(choicePage);
        showIdle(QString());
    });
    connect(confirm, &QPushButton::clicked, this,
            [this] { launchFlow(importTickedRows(), "import"); });
    // Exactly one of `account` and `mapping` was built. `newAccountName` exists whenever `account`
    // does, so one test covers both.
    if (account) {
        connect(account, &QComboBox::currentIndexChanged, this, &ImportDialog::updateButtons);
        connect(newAccountName, &QLineEdit::textChanged, this, &ImportDialog::updateButtons);
    }
    if (mapping) {
        connect(mapping, &ImportAccountMapping::changed, this, &ImportDialog::updateButtons);
    }
    connect(reading, &ImportReadingForm::changed, this, &ImportDialog::updateButtons);
    connect(model, &ImportPreviewModel::ticksChanged, this, &ImportDialog::updateButtons);
    connect(previewAccount, &QComboBox::currentIndexChanged, this,
            &ImportDialog::showPreviewedAccount);
    updateButtons();
}

// Sets up either the mapping (more than one account in the file) or the account box with the new
// account's fields. The members of the branch not taken stay null, and the rest of the dialog
// tells the two cases apart by that.
QWidget* ImportDialog::buildChoicePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    QFormLayout* form = nullptr;
    QFormLayout* newAccountForm = nullptr;
    if (fileAccountCount(input) > 1) {
        mapping =
            new ImportAccountMapping(page, input.read->accounts,
                                     QFileInfo(input.fileName).completeBaseName(), input.accounts);
        layout->addWidget(mapping);
    } else {
        form = new QFormLayout();
        account = new QComboBox(page);
        account->setObjectName(QStringLiteral("importAccountCombo"));
        for (const auto& existing : input.accounts) {
            account->addItem(QString::fromStdString(existing.name),
                             QString::fromStdString(existing.id));
        }
        account->addItem(QStringLiteral("New account"), newAccountChoice);
        const int selected =
            input.selectedAccountId
                ? account->findData(QString::fromStdString(*input.selectedAccountId))
                : -1;
        // `findData` gives -1 for an id that is not listed, and no preselected id is treated
        // alike: both fall back to the last entry, "New account". With three accounts the box has
        // four entries, so the fallback is index 3.
        account->setCurrentIndex(selected >= 0 ? selected : account->count() - 1);
        form->addRow(QStringLiteral("Account"), account);

        newAccountFields = new QWidget(page);
        newAccountForm = new QFormLayout(newAccountFields);
        newAccountForm->setContentsMargins(0, 0, 0, 0);
        newAccountName =
            new QLineEdit(QFileInfo(input.fileName).completeBaseName(), newAccountFields);
        newAccountName->setObjectName(QStringLiteral("newAccountNameField"));
        newAccountType = new QLineEdit(toQString(defaultAccountType), newAccountFields);
        newAccountType->setObjectName(QStringLiteral("newAccountTypeField"));
        newAccountForm->addRow(QStringLiteral("Account name"), newAccountName);
        newAccountForm->addRow(QStringLiteral("Account type"), newAccountType);
        layout->addLayout(form);
        layout->addWidget(newAccountFields);
    }

    reading = new ImportReadingForm(page, input.bytes, input.offered,
                                    input.read && input.read->dateOrderAmbiguous);
    auto* scroll = new QScrollArea(page);
    scroll->setWidget(reading);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);
    alignFieldColumns({form, newAccountForm, reading->settingsForm()});
    return page;
}

QWidget* ImportDialog::buildPreviewPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    auto* top = new QHBoxLayout();
    previewAccount = new QComboBox(page);
    previewAccount->setObjectName(QStringLiteral("previewAccountCombo"));
    // The entries are replaced with every preview, so the box has to follow its contents rather
    // than keep the width of its first showing.
    previewAccount->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    summary = new QLabel(page);
    summary->setObjectName(QStringLiteral("importSummaryLabel"));
    summary->setTextFormat(Qt::PlainText);
    top->addWidget(previewAccount);
    top->addWidget(summary, 1);
    layout->addLayout(top);

    model = new ImportPreviewModel(this, input.formats);
    table = new QTableView(page);
    table->setObjectName(QStringLiteral("importPreviewTable"));
    table->setModel(model);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(26);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The category is typed over where it is shown.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(ImportPreviewModel::tickColumn, 32);
    table->setColumnWidth(ImportPreviewModel::dateColumn, 100);
    table->setColumnWidth(ImportPreviewModel::payeeColumn, 180);
    table->setColumnWidth(ImportPreviewModel::amountColumn, 100);
    table->setColumnWidth(ImportPreviewModel::categoryColumn, 120);
    table->setColumnWidth(ImportPreviewModel::memoColumn, 120);
    table->setColumnWidth(ImportPreviewModel::statusColumn, 80);
    layout->addWidget(table, 1);
    return page;
}

QWidget* ImportDialog::buildResultPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    auto* heading = new QLabel(QStringLiteral("The import is done:"), page);
    layout->addWidget(heading);
    result = new QLabel(page);
    result->setObjectName(QStringLiteral("importResultLabel"));
    result->setTextFormat(Qt::PlainText);
    result->setWordWrap(true);
    result->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Lets the user copy the summary; a plain label cannot be selected.
    result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    result->setContentsMargins(8, 8, 8, 8);
    auto* scroll = new QScrollArea(page);
    scroll->setWidget(result);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    return page;
}

// None has two meanings here: a new account is asked for, or the file has several accounts and
// there is no account box to read.
std::optional<std::string> ImportDialog::chosenAccountId() const {
    const QString id = account ? account->currentData().toString() : QString();
    return id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
}

// An existing account wins; otherwise the typed name and type must pass `acceptedAccountForm`. The
// new account's fields are used without a null check, so this may be called only when there is no
// mapping, as `plannedAccounts` does.
std::optional<ImportTarget> ImportDialog::chosenTarget() const {
    if (const auto id = chosenAccountId()) {
        return ImportTarget(*id);
    }
    if (const auto values = acceptedAccountForm(newAccountName->text().toStdString(),
                                                newAccountType->text().toStdString())) {
        return ImportTarget(*values);
    }
    return std::nullopt;
}

// Turns either form of the choice page into one list, so that preview, import and result need not
// know which was shown. No list at all means the choices are incomplete; an entry without a target
// means that account is skipped.
std::optional<std::vector<ImportDialog::PlannedAccount>> ImportDialog::plannedAccounts() const {
    std::vector<PlannedAccount> planned;
    if (!mapping) {
        const auto target = chosenTarget();
        if (!target) {
            return std::nullopt;
        }
        // The target holds either the values of a new account or the id of an existing one. For an
        // id this pointer is null, and the name comes from the account box. The label stays empty,
        // which later keeps the arrow out of the result text.
        const auto* values = std::get_if<AccountFormValues>(&*target);
        planned.push_back(
            {.fileAccount = 0,
             .label = {},
             .target = target,
             .targetName = values ? values->name : account->currentText().toStdString()});
        return planned;
    }
    const auto choices = mapping->choices();
    if (!choices) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < choices->size(); ++i) {
        const auto& choice = (*choices)[i];
        // Skipped accounts are kept, without a target, so `fileAccount` remains the position in
        // the file and the result page can still list them.
        planned.push_back({.fileAccount = i,
                           .label = choice.fileAccount,
                           .target = choice.target,
                           .targetName = choice.targetName});
    }
    return planned;
}

std::optional<ImportedRowsToShow> ImportDialog::rowsToShow() const {
    if (!written || written->empty()) {
        return std::nullopt;
    }
    // Outcomes that created nothing are passed over. If the first account has no created range and
    // the second has one, the second is shown; if neither has, the first is shown without a range.
    for (const auto& outcome : *written) {
        if (outcome.result.created) {
            return ImportedRowsToShow{outcome.accountId, outcome.result.created};
        }
    }
    return ImportedRowsToShow{written->front().accountId, std::nullopt};
}

// Escape and closing the window also arrive here through QDialog, so disabling the Cancel button
// alone would not hold the dialog open during a write.
void ImportDialog::reject() {
    if (!isWriting) {
        QDialog::reject();
    }
}

// The one place that derives the buttons' state, from the current page, `isWorking`, `isWriting`,
// `written`, the choices and the ticks. It must run after any of these changes.
void ImportDialog::updateButtons() {
    const int page = pages->currentIndex();
    const bool finished = written.has_value();
    const auto planned = page == choicePage ? plannedAccounts() : std::nullopt;
    // A file whose accounts are all skipped has nothing to preview, so Next needs at least one
    // target.
    const bool anyTarget =
        planned && std::any_of(planned->begin(), planned->end(),
                               [](const PlannedAccount& a) { return a.target.has_value(); });
    cancel->setVisible(!finished);
    // Cancel depends on `isWriting`, not `isWorking`: reading the file may be abandoned, writing
    // may not.
    cancel->setEnabled(!isWriting);
    if (newAccountFields) {
        newAccountFields->setVisible(!chosenAccountId());
    }
    next->setVisible(page == choicePage);
    next->setEnabled(!isWorking && anyTarget && reading->isComplete());
    back->setVisible(page == previewPage && !finished);
    back->setEnabled(!isWorking);
    confirm->setVisible(page == previewPage && !finished);
    confirm->setEnabled(!isWorking && model->preview() && model->tickedCount() > 0);
    close->setVisible(finished);
}

// A total of 0 gives QProgressBar the range 0 to 0, which it draws as a moving busy indicator;
// otherwise the total is the number of rows to count up to.
void ImportDialog::showWorking(const QString& text, int total) {
    isWorking = true;
    progress->setRange(0, total);
    progress->setValue(0);
    progress->show();
    progressText->setText(text);
    progressText->show();
    updateButtons();
}

// Ends what `showWorking` began. It does not touch `isWriting`, so a caller that has finished
// writing must clear that first, or the buttons refreshed here would leave Cancel disabled.
// Stopping the timer does nothing if it was not running.
void ImportDialog::showIdle(const QString& text) {
    isWorking = false;
    progressPoll->stop();
    progress->hide();
    progressText->setText(text);
    progressText->setVisible(!text.isEmpty());
    updateButtons();
}

void ImportDialog::showPreviewedAccount(int index) {
    // Clearing the box signals index -1, which ends here. The upper bound covers a model that has
    // no such account, and guards `model->preview()` below.
    if (index < 0 || static_cast<std::size_t>(index) >= model->accountCount()) {
        return;
    }
    model->showAccount(static_cast<std::size_t>(index));
    summary->setText(toQString(importPreviewSummary(model->preview()->verdicts)));
}

QCoro::Task<> ImportDialog::showPreview() {
    const auto planned = plannedAccounts();
    if (!planned) {
        co_return;
    }
    // The user may close the dialog while the file is being read. The guard turns null if it is
    // destroyed, so after the wait it is tested before any member is touched.
    QPointer<ImportDialog> self(this);
    // Kept for the import and the result page, which must work from the accounts that were
    // previewed, not from whatever the choice page says later.
    previewed = *planned;
    std::vector<AccountToPreview> accounts;
    for (const auto& plan : previewed) {
        // Only accounts with a target are previewed. An existing account passes its id on; a new
        // one has none yet.
        if (const auto& target = plan.target) {
            const auto* id = std::get_if<std::string>(&*target);
            accounts.push_back(
                {plan.fileAccount, id ? std::optional(*id) : std::optional<std::string>()});
        }
    }
    // The old preview is cleared before the wait, so rows read with earlier choices are not shown
    // while the new ones load.
    pages->setCurrentIndex(previewPage);
    model->setPreviews({});
    previewAccount->clear();
    previewAccount->hide();
    summary->clear();
    // How long reading takes is not known ahead, so the bar only shows that it works.
    showWorking(QStringLiteral("Reading the file..."), 0);
    const ImportChoices choices = reading->choices();
    // An OFX file offers no choices: it reads the same whatever its encoding was guessed as.
    const bool readAsOffered =
        choices == input.offered ||
        (choices.format == ImportFormat::ofx && input.offered.format == ImportFormat::ofx);
    Previews previews;
    try {
        // `std::bind` copies the bytes and choices, so the work does not depend on the dialog
        // staying alive. Passing null for the file makes `readPreviews` parse it again with the
        // changed choices.
        previews = co_await onStoreThread(std::bind(
            &readPreviews, input.bytes, choices, readAsOffered ? input.read : nullptr, accounts));
    } catch (const std::exception& error) {
        // The preview page stays open with the message under it; Back is enabled again and leads
        // to the choices.
        if (self) {
            showIdle(QStringLiteral("The file cannot be read: ") + QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self || previews.empty()) {
        co_return;
    }
    // Copied before the previews are moved into the model. They all share the same file, so the
    // first one's errors are the errors of the whole file.
    const auto fileErrors = previews.front()->file->errors;
    model->setPreviews(std::move(previews));
    {
        // Adding the first entry to an empty box selects it and would signal a change. The signal
        // is held back, and the first account is shown by the explicit call below.
        const QSignalBlocker quiet(previewAccount);
        for (const auto& plan : previewed) {
            // Leaving out skipped accounts keeps the box's index equal to the model's. With
            // accounts A, B and C and B skipped, C is index 1 in both.
            if (plan.target) {
                previewAccount->addItem(toQString(plan.label + " \u2192 " + plan.targetName));
            }
        }
    }
    previewAccount->setVisible(model->accountCount() > 1);
    showPreviewedAccount(0);
    QString errors;
    for (const auto& error : fileErrors) {
        errors +=
            (errors.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromStdString(error);
    }
    showIdle(errors);
}

// Gathers the ticked rows of each previewed account, has them written on the store thread and then
// turns to the result page. A failure leaves the preview as it was.
QCoro::Task<> ImportDialog::importTickedRows() {
    if (!model->preview()) {
        co_return;
    }
    QPointer<ImportDialog> self(this);
    std::vector<PartToWrite> parts;
    std::size_t shown = 0;
    // `shown` counts only accounts with a target, because the model knows no others: after a
    // skipped account the next one still takes the next model index.
    for (const auto& plan : previewed) {
        if (plan.target) {
            parts.push_back({*plan.target, model->previewOf(shown), model->ticksOf(shown),
                             model->categoriesOf(shown)});
            ++shown;
        }
    }
    // Only rows that can be ticked ever are, so the ticks count the rows to write.
    const std::size_t rowCount = model->tickedCount();
    std::optional<CsvSettingsToKeep> keep;
    // Only CSV choices carry settings to keep. They are paired with a shape worked out from the
    // file's first lines.
    if (const auto csv = reading->choices().csv) {
        keep = CsvSettingsToKeep{csvFileShape(reading->decodedFirstLines(), *csv), *csv};
    }
    // Reset before the timer starts, or the bar would begin at the count of an earlier attempt
    // that failed.
    rowsWrittenSoFar->store(0);
    // Set before `showWorking`, whose button refresh reads it to disable Cancel.
    isWriting = true;
    showWorking(QStringLiteral("Writing %1 rows...").arg(rowCount), static_cast<int>(rowCount));
    progressPoll->start();
    std::vector<ImportOutcome> outcomes;
    try {
        outcomes = co_await onStoreThread(
            std::bind(&writeParts, std::move(parts), keep, rowsWrittenSoFar));
    } catch (const std::exception& error) {
        if (self) {
            // Cleared before `showIdle` so that Cancel is enabled again. `written` stays unset, so
            // Back and Import remain available too.
            isWriting = false;
            showIdle(QStringLiteral("Nothing was written: ") + QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    isWriting = false;
    // The summary is made before the outcomes are moved away. `written` and the page are set
    // before `showIdle`, whose button refresh then hides Cancel, Back and Import and shows Close.
    showResult(outcomes);
    written = std::move(outcomes);
    pages->setCurrentIndex(resultPage);
    showIdle(QString());
}

// Walks the plan rather than the outcomes, so skipped accounts get an entry in their place in the
// file.
void ImportDialog::showResult(const std::vector<ImportOutcome>& outcomes) {
    std::vector<ImportAccountSummary> summaries;
    std::size_t shown = 0;
    for (const auto& plan : previewed) {
        if (!plan.target) {
            summaries.push_back({.account = plan.label, .skipped = true});
            continue;
        }
        const std::string name =
            plan.label.empty() ? plan.targetName : plan.label + " \u2192 " + plan.targetName;
        // There may be fewer outcomes than accounts with a target. With three targets and two
        // outcomes, the third account is summed up with no result.
        summaries.push_back(summariseImport(
            name, *model->previewOf(shown), model->ticksOf(shown),
            shown < outcomes.size() ? std::optional(outcomes[shown].result) : std::nullopt));
        ++shown;
    }
    result->setText(toQString(importSummaryText(summaries)));
}
