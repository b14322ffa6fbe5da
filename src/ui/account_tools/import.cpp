// SPDX-License-Identifier: GPL-3.0-or-later
// Importing a bank's or another program's file: chosen in a file dialog or dropped on the
// window, previewed and written by the import wizard, then shown in the register.

#include "common/dev_log.h"
#include "import/csv_settings_memory.h"
#include "import/qif_reader.h"
#include "services/store_thread/store_thread.h"
#include "ui/account_tools/account_tools.h"
#include "ui/controllers/register_controller.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/import_dialog.h"
#include "ui/flows/flow_host.h"

#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <functional>

namespace {

struct OpenedImportFile {
    std::string bytes;
    ImportChoices offered;
    std::shared_ptr<const ImportedFile> read;
};

// The file's bytes and the choices the wizard opens with: detected, or for a CSV file of a
// shape seen before, the settings confirmed then (an app state read, so this runs on the store
// thread); and the file read with them, which tells the wizard the file's accounts and whether
// its dates leave the day and month open.
OpenedImportFile openImportFile(QString fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    const QByteArray content = file.readAll();
    OpenedImportFile opened{.bytes = content.toStdString(), .offered = {}, .read = {}};
    auto& offered = opened.offered;
    offered.format = detectImportFormat(opened.bytes);
    offered.encoding = detectTextEncoding(opened.bytes);
    const std::string text = decodeToUtf8(opened.bytes, *offered.encoding);
    if (offered.format == ImportFormat::csv) {
        offered.csv = csvSettingsToOffer(text);
    } else if (offered.format == ImportFormat::qif) {
        offered.qif = detectQifSettings(text);
    }
    opened.read = std::make_shared<const ImportedFile>(readImportFile(opened.bytes, offered));
    return opened;
}

} // namespace

QCoro::Task<> showImportWizard(FlowHost& host, RegisterController& registerController,
                               std::optional<QString> fileName) {
    const QPointer<RegisterController> self(&registerController);
    if (!fileName) {
        ScopedDialog<QFileDialog> chooser(
            new QFileDialog(host.dialogParent(), QStringLiteral("Import File")));
        chooser->setObjectName(QStringLiteral("importFileDialog"));
        chooser->setFileMode(QFileDialog::ExistingFile);
        chooser->setNameFilters({QStringLiteral("Bank files (*.csv *.qif *.ofx *.qfx)"),
                                 QStringLiteral("All files (*)")});
        const int result = co_await openAndWait(chooser.get());
        if (!self || !chooser || result != QDialog::Accepted ||
            chooser->selectedFiles().isEmpty()) {
            co_return;
        }
        fileName = chooser->selectedFiles().constFirst();
    }

    OpenedImportFile opened;
    {
        const RegisterController::StoreWork work(registerController);
        try {
            opened = co_await onStoreThread(std::bind(&openImportFile, *fileName));
        } catch (const std::exception& error) {
            if (self) {
                host.showTransientMessage(QStringLiteral("The file cannot be read: ") +
                                          QString::fromStdString(error.what()));
            }
            co_return;
        }
    }
    if (!self) {
        co_return;
    }
    const auto accounts = registerController.page().accounts().value();
    ScopedDialog<ImportDialog> wizard(new ImportDialog(
        host.dialogParent(), {.fileName = *fileName,
                              .bytes = std::move(opened.bytes),
                              .offered = std::move(opened.offered),
                              .read = std::move(opened.read),
                              .accounts = accounts ? *accounts : std::vector<Account>{},
                              .selectedAccountId = registerController.page().selectedAccountId(),
                              .formats = host.formats()}));
    co_await openAndWait(wizard.get());
    if (!self || !wizard) {
        co_return;
    }
    if (const auto shown = wizard->rowsToShow()) {
        registerController.showImportedRows(shown->accountId, shown->created);
    }
}
