// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/import_dialog.h"

#include "rules/account_form.h"
#include "services/store_thread/store_thread.h"
#include "ui/flow_launcher.h"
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
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

// The data of the account choice that stands for an account still to be made.
const QString newAccountChoice;

// The work handed to the store thread, made outside the coroutines that await it (see
// onStoreThread).
std::shared_ptr<const ImportPreview> readPreview(std::string bytes, ImportChoices choices,
                                                 std::optional<std::string> accountId) {
    return std::make_shared<const ImportPreview>(previewImport(bytes, choices, accountId));
}

// The ticked rows are picked here too: copying 100,000 of them held up the window.
ImportOutcome writeRows(ImportTarget target, std::shared_ptr<const ImportPreview> preview,
                        std::vector<bool> ticks, std::optional<CsvSettingsToKeep> keep,
                        std::shared_ptr<std::atomic<std::size_t>> writtenSoFar) {
    return commitImport(target, tickedRows(*preview, ticks), keep,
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
    return {};
}

QPushButton* addButton(QWidget* parent, QHBoxLayout* row, const QString& text,
                       const QString& objectName) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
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
        for (int row = 0; form && row < form->rowCount(); ++row) {
            const auto* item = form->itemAt(row, QFormLayout::LabelRole);
            if (item && item->widget()) {
                labels.push_back(item->widget());
                widest = std::max(widest, item->widget()->sizeHint().width());
            }
        }
    }
    for (auto* label : labels) {
        label->setMinimumWidth(widest);
    }
}

} // namespace

ImportDialog::ImportDialog(QWidget* parent, ImportDialogInput dialogInput)
    : QDialog(parent)
    , input(std::move(dialogInput))
    , rowsWrittenSoFar(std::make_shared<std::atomic<std::size_t>>(0)) {
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("Import"));
    resize(960, 640);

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
    pages->addWidget(buildChoicePage());
    pages->addWidget(buildPreviewPage());
    layout->addWidget(pages, 1);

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
    layout->addLayout(buttons);

    progressPoll = new QTimer(this);
    progressPoll->setInterval(50);
    connect(progressPoll, &QTimer::timeout, this,
            [this] { progress->setValue(static_cast<int>(rowsWrittenSoFar->load())); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(next, &QPushButton::clicked, this,
            [this] { launchFlow(showPreview(), "import preview"); });
    connect(back, &QPushButton::clicked, this, [this] {
        pages->setCurrentIndex(0);
        updateButtons();
    });
    connect(confirm, &QPushButton::clicked, this,
            [this] { launchFlow(importTickedRows(), "import"); });
    connect(account, &QComboBox::currentIndexChanged, this, &ImportDialog::updateButtons);
    connect(newAccountName, &QLineEdit::textChanged, this, &ImportDialog::updateButtons);
    connect(model, &ImportPreviewModel::ticksChanged, this, &ImportDialog::updateButtons);
    updateButtons();
}

QWidget* ImportDialog::buildChoicePage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    auto* form = new QFormLayout();
    account = new QComboBox(page);
    account->setObjectName(QStringLiteral("importAccountCombo"));
    for (const auto& existing : input.accounts) {
        account->addItem(QString::fromStdString(existing.name),
                         QString::fromStdString(existing.id));
    }
    account->addItem(QStringLiteral("New account"), newAccountChoice);
    const int selected = input.selectedAccountId
                             ? account->findData(QString::fromStdString(*input.selectedAccountId))
                             : -1;
    account->setCurrentIndex(selected >= 0 ? selected : account->count() - 1);
    form->addRow(QStringLiteral("Account"), account);

    newAccountFields = new QWidget(page);
    auto* newAccountForm = new QFormLayout(newAccountFields);
    newAccountForm->setContentsMargins(0, 0, 0, 0);
    newAccountName = new QLineEdit(QFileInfo(input.fileName).completeBaseName(), newAccountFields);
    newAccountName->setObjectName(QStringLiteral("newAccountNameField"));
    newAccountType = new QLineEdit(toQString(defaultAccountType), newAccountFields);
    newAccountType->setObjectName(QStringLiteral("newAccountTypeField"));
    newAccountForm->addRow(QStringLiteral("Account name"), newAccountName);
    newAccountForm->addRow(QStringLiteral("Account type"), newAccountType);
    layout->addLayout(form);
    layout->addWidget(newAccountFields);

    reading = new ImportReadingForm(page, input.bytes, input.offered);
    auto* scroll = new QScrollArea(page);
    scroll->setWidget(reading);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);
    alignFieldColumns({form, newAccountForm, qobject_cast<QFormLayout*>(reading->layout())});
    return page;
}

QWidget* ImportDialog::buildPreviewPage() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 12, 0, 0);
    summary = new QLabel(page);
    summary->setObjectName(QStringLiteral("importSummaryLabel"));
    summary->setTextFormat(Qt::PlainText);
    layout->addWidget(summary);

    model = new ImportPreviewModel(this, input.formats);
    table = new QTableView(page);
    table->setObjectName(QStringLiteral("importPreviewTable"));
    table->setModel(model);
    table->verticalHeader()->hide();
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setDefaultSectionSize(26);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setColumnWidth(ImportPreviewModel::tickColumn, 32);
    table->setColumnWidth(ImportPreviewModel::dateColumn, 100);
    table->setColumnWidth(ImportPreviewModel::payeeColumn, 180);
    table->setColumnWidth(ImportPreviewModel::amountColumn, 100);
    table->setColumnWidth(ImportPreviewModel::categoryColumn, 100);
    table->setColumnWidth(ImportPreviewModel::memoColumn, 120);
    table->setColumnWidth(ImportPreviewModel::statusColumn, 80);
    layout->addWidget(table, 1);

    progress = new QProgressBar(page);
    progress->setObjectName(QStringLiteral("importProgressBar"));
    progressText = new QLabel(page);
    progressText->setObjectName(QStringLiteral("importProgressLabel"));
    progressText->setTextFormat(Qt::PlainText);
    progressText->setWordWrap(true);
    layout->addWidget(progress);
    layout->addWidget(progressText);
    return page;
}

std::optional<std::string> ImportDialog::chosenAccountId() const {
    const QString id = account->currentData().toString();
    return id.isEmpty() ? std::nullopt : std::optional(id.toStdString());
}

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

void ImportDialog::reject() {
    if (!isWriting) {
        QDialog::reject();
    }
}

void ImportDialog::updateButtons() {
    const bool choosing = pages->currentIndex() == 0;
    const bool finished = written.has_value();
    cancel->setVisible(!finished);
    cancel->setEnabled(!isWriting);
    newAccountFields->setVisible(!chosenAccountId());
    next->setVisible(choosing);
    next->setEnabled(!isWorking && chosenTarget().has_value());
    back->setVisible(!choosing && !finished);
    back->setEnabled(!isWorking);
    confirm->setVisible(!choosing && !finished);
    confirm->setEnabled(!isWorking && model->preview() && model->tickedCount() > 0);
    close->setVisible(finished);
}

void ImportDialog::showWorking(const QString& text, int total) {
    isWorking = true;
    progress->setRange(0, total);
    progress->setValue(0);
    progress->show();
    progressText->setText(text);
    progressText->show();
    updateButtons();
}

void ImportDialog::showIdle(const QString& text) {
    isWorking = false;
    progressPoll->stop();
    progress->hide();
    progressText->setText(text);
    progressText->setVisible(!text.isEmpty());
    updateButtons();
}

QCoro::Task<> ImportDialog::showPreview() {
    QPointer<ImportDialog> self(this);
    pages->setCurrentIndex(1);
    model->setPreview(nullptr);
    summary->clear();
    // How long reading takes is not known ahead, so the bar only shows that it works.
    showWorking(QStringLiteral("Reading the file..."), 0);
    std::shared_ptr<const ImportPreview> preview;
    try {
        preview = co_await onStoreThread(
            std::bind(&readPreview, input.bytes, reading->choices(), chosenAccountId()));
    } catch (const std::exception& error) {
        if (self) {
            showIdle(QStringLiteral("The file cannot be read: ") + QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    model->setPreview(preview);
    summary->setText(toQString(importPreviewSummary(preview->verdicts)));
    QString fileErrors;
    for (const auto& error : preview->file.errors) {
        fileErrors += (fileErrors.isEmpty() ? QString() : QStringLiteral("\n")) +
                      QString::fromStdString(error);
    }
    showIdle(fileErrors);
}

QCoro::Task<> ImportDialog::importTickedRows() {
    const auto target = chosenTarget();
    const auto preview = model->preview();
    if (!target || !preview) {
        co_return;
    }
    QPointer<ImportDialog> self(this);
    // Only rows that can be ticked ever are, so the ticks count the rows to write.
    const std::size_t rowCount = model->tickedCount();
    std::optional<CsvSettingsToKeep> keep;
    if (const auto csv = reading->choices().csv) {
        keep = CsvSettingsToKeep{csvFileShape(reading->decodedFirstLines(), *csv), *csv};
    }
    rowsWrittenSoFar->store(0);
    isWriting = true;
    showWorking(QStringLiteral("Writing %1 rows...").arg(rowCount), static_cast<int>(rowCount));
    progressPoll->start();
    ImportOutcome outcome;
    try {
        outcome = co_await onStoreThread(
            std::bind(&writeRows, *target, preview, model->ticks(), keep, rowsWrittenSoFar));
    } catch (const std::exception& error) {
        if (self) {
            isWriting = false;
            showIdle(QStringLiteral("Nothing was written: ") + QString::fromUtf8(error.what()));
        }
        co_return;
    }
    if (!self) {
        co_return;
    }
    isWriting = false;
    written = outcome;
    const auto& result = outcome.result;
    if (!result.error) {
        showIdle(QString());
        accept();
        co_return;
    }
    showIdle(QStringLiteral("%1 of %2 rows were written; the rest were not, because: %3")
                 .arg(result.written)
                 .arg(rowCount)
                 .arg(QString::fromStdString(*result.error)));
}
