// SPDX-License-Identifier: GPL-3.0-or-later
// Exporting the register as shown to a CSV or QIF file.

#include "common/dev_log.h"
#include "common/error_text.h"
#include "import/register_export.h"
#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/flows/flow_host.h"
#include "ui/save_folder.h"
#include "ui/theme.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

const QString csvFilter = QStringLiteral("CSV files (*.csv)");
const QString qifFilter = QStringLiteral("QIF files (*.qif)");

using ExportedRows = std::shared_ptr<const std::vector<RegisterTransaction>>;

// The rows the register shows, read whole as stored: the account's register, or the rows of its
// filter. Not the rows on screen, which of a long register may be only the first few hundred
// while the rest is still being read, or after that read failed.
std::function<ExportedRows()> exportedRowsWork(std::string accountId,
                                               std::optional<TransactionSearchCriteria> filter) {
    return [accountId = std::move(accountId), filter = std::move(filter)] {
        return std::make_shared<const std::vector<RegisterTransaction>>(
            filter ? LocalDbService::searchLocalTransactions(accountId, *filter)
                   : LocalDbService::getLocalTransactions(accountId));
    };
}

// The file's text, written whole or not at all. Runs off the window's thread: a register of
// 100,000 rows is several megabytes. Returns the error, naming the folder or the file, none when
// the file was written.
std::optional<QString> writeExportFile(QString fileName, ExportFormat format, ExportedRows rows,
                                       DisplayFormats formats) {
    const QFileInfo target(fileName);
    if (!target.absoluteDir().exists()) {
        return QStringLiteral("the folder %1 does not exist")
            .arg(QDir::toNativeSeparators(target.absolutePath()));
    }
    const std::string text = registerExportText(*rows, format, formats);
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        return QStringLiteral("%1 could not be written: %2")
            .arg(QDir::toNativeSeparators(target.absoluteFilePath()), file.errorString());
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<> showExportDialog(FlowHost& host, RegisterController& registerController) {
    const std::optional<Account> account = registerController.page().selectedAccount();
    if (!account) {
        host.showTransientMessage(QStringLiteral("The register is not loaded yet."));
        co_return;
    }
    std::optional<TransactionSearchCriteria> filter = registerController.page().filter();
    if (filter && filter->isEmpty()) {
        filter.reset();
    }
    const QPointer<RegisterController> self(&registerController);
    const DisplayFormats formats = host.formats();
    ScopedDialog<QFileDialog> dialog(
        new QFileDialog(host.dialogParent(), QStringLiteral("Export Register")));
    dialog->setObjectName(QStringLiteral("exportFileDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({csvFilter, qifFilter});
    dialog->selectFile(suggestedSavePath(toQString(account->name) + QStringLiteral(".csv")));
    const int result = co_await openAndWait(dialog.get());
    if (!self || !dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return;
    }
    const ExportTarget target = exportTargetFor(
        dialog->selectedFiles().constFirst().toStdString(),
        dialog->selectedNameFilter() == qifFilter ? ExportFormat::qif : ExportFormat::csv);
    const QString fileName = QString::fromStdString(target.fileName);

    ExportedRows rows;
    std::optional<QString> error;
    {
        const RegisterController::StoreWork work(registerController);
        try {
            rows = co_await onStoreThread(exportedRowsWork(account->id, std::move(filter)));
        } catch (const std::exception& failure) {
            devLog(std::string("EXPORT: reading the rows failed: ") + failure.what());
            error = QString::fromStdString(errorText(failure));
        }
    }
    if (!error) {
        error = co_await QtConcurrent::run(writeExportFile, fileName, target.format, rows, formats);
    }
    if (!self) {
        co_return;
    }
    host.showTransientMessage(error ? QStringLiteral("The export failed: ") + *error
                                    : QStringLiteral("Exported %1 rows to %2")
                                          .arg(rows->size())
                                          .arg(QFileInfo(fileName).fileName()));
}
