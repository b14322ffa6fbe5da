// Importing a bank's or another program's file: chosen in a file dialog or dropped on the
// window, previewed and written by the import wizard, then shown in the register.

#include "ui/main_screen.h"

#include "common/dev_log.h"
#include "import/csv_settings_memory.h"
#include "import/qif_reader.h"
#include "services/store_thread/store_thread.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/import_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/register_page.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QStackedLayout>
#include <functional>

namespace {

struct OpenedImportFile {
    std::string bytes;
    ImportChoices offered;
};

// The file's bytes and the choices the wizard opens with: detected, or for a CSV file of a
// shape seen before, the settings confirmed then (an app state read, so this runs on the store
// thread).
OpenedImportFile openImportFile(QString fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(file.errorString().toStdString());
    }
    const QByteArray content = file.readAll();
    OpenedImportFile opened{.bytes = content.toStdString(), .offered = {}};
    auto& offered = opened.offered;
    offered.format = detectImportFormat(opened.bytes);
    offered.encoding = detectTextEncoding(opened.bytes);
    const std::string text = decodeToUtf8(opened.bytes, *offered.encoding);
    if (offered.format == ImportFormat::csv) {
        offered.csv = csvSettingsToOffer(text);
    } else if (offered.format == ImportFormat::qif) {
        offered.qif = detectQifSettings(text);
    }
    return opened;
}

// The one local file a drop carries; none for anything else.
std::optional<QString> droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls() || data->urls().size() != 1 ||
        !data->urls().constFirst().isLocalFile()) {
        return std::nullopt;
    }
    return data->urls().constFirst().toLocalFile();
}

} // namespace

void MainScreen::dragEnterEvent(QDragEnterEvent* event) {
    if (pages->currentWidget() == registerPage && droppedFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void MainScreen::dropEvent(QDropEvent* event) {
    const auto fileName = droppedFile(event->mimeData());
    if (pages->currentWidget() != registerPage || !fileName) {
        return;
    }
    event->acceptProposedAction();
    launchFlow(showImportWizard(*fileName), "import of a dropped file");
}

QCoro::Task<> MainScreen::showImportWizard(std::optional<QString> fileName) {
    QPointer<MainScreen> self(this);
    if (!fileName) {
        ScopedDialog<QFileDialog> chooser(new QFileDialog(this, QStringLiteral("Import File")));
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
        const StoreWork work(*this);
        try {
            opened = co_await onStoreThread(std::bind(&openImportFile, *fileName));
        } catch (const std::exception& error) {
            if (self) {
                showTransientMessage(QStringLiteral("The file cannot be read: ") +
                                     QString::fromStdString(error.what()));
            }
            co_return;
        }
    }
    if (!self) {
        co_return;
    }
    const auto accounts = state.page.accounts().value();
    ScopedDialog<ImportDialog> wizard(
        new ImportDialog(this, {.fileName = *fileName,
                                .bytes = std::move(opened.bytes),
                                .offered = std::move(opened.offered),
                                .accounts = accounts ? *accounts : std::vector<Account>{},
                                .selectedAccountId = state.page.selectedAccountId()}));
    co_await openAndWait(wizard.get());
    if (!self || !wizard || !wizard->outcome()) {
        co_return;
    }
    // The register shows the account the rows went into, a new one included; the reload reads
    // its record from the refreshed list.
    const std::string& accountId = wizard->outcome()->accountId;
    if (state.page.selectedAccountId() != accountId) {
        state.page.chooseAccount(Account{.id = accountId, .name = {}, .accountType = {}});
    }
    refreshAll();
}
