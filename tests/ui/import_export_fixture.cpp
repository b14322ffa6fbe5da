// SPDX-License-Identifier: GPL-3.0-or-later

#include "import_export_fixture.h"

#include "services/store_thread/store_thread.h"
#include "ui/account_tools/account_tools.h"
#include "ui/import_preview_model.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <SQLiteCpp/SQLiteCpp.h>

// Drives the import wizard and file dialogs through their widgets, found by object name or button
// text, and waits on the event loop wherever the program answers later. A test writes a file under
// `root`, opens the wizard with openWizardFor, moves on with showPreview, reads or ticks rows
// through the table's model, then confirms with importAndReadSummary. The column, tick and
// setTicked helpers use that model without a null check, so they belong after showPreview.
// closeWindowAndResetStore ends one case of a loop so that the next finds an empty store.
QString ImportExportTest::writeFile(const std::string& name, const std::string& content) const {
    const QString fileName = QString::fromStdString((root / name).string());
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content.data(), static_cast<qint64>(content.size()));
    return fileName;
}

// A file that cannot be opened reads as an empty string, just like an empty file.
std::string ImportExportTest::readFile(const QString& fileName) const {
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

void ImportExportTest::chooseInFileDialog(const char* objectName, const QString& fileName,
                                          const QString& nameFilter) {
    // A failed ASSERT leaves this helper but not the test, which goes on with the dialog
    // unanswered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownDialog(objectName) != nullptr; })) << objectName;
    auto* dialog = qobject_cast<QFileDialog*>(shownDialog(objectName));
    ASSERT_NE(dialog, nullptr);
    if (!nameFilter.isEmpty()) {
        dialog->selectNameFilter(nameFilter);
    }
    // selectFile leaves the name field alone while it has the focus (the user would be typing
    // in it), which it has when the dialog opened as the active window.
    if (QWidget* typing = dialog->focusWidget()) {
        typing->clearFocus();
    }
    dialog->selectFile(fileName);
    // As the dialog's own button does: QFileDialog's accept() checks the chosen file first.
    static_cast<QDialog*>(dialog)->accept();
}

QDialog* ImportExportTest::waitForWizard() {
    return QTest::qWaitFor([this] { return shownDialog("importDialog") != nullptr; })
               ? shownDialog("importDialog")
               : nullptr;
}

QDialog* ImportExportTest::openWizardFor(QCoro::Task<>& flow, const QString& fileName) {
    // The caller's variable holds the running flow, so it outlives this call and can be awaited
    // once the wizard is closed.
    flow = showImportWizard(window->flowHost(), window->registerController(), fileName);
    return waitForWizard();
}

std::string ImportExportTest::importAndReadSummary(QDialog* wizard) {
    clickButton(wizard, "Import");
    // Ten seconds instead of qWaitFor's default five. EXPECT rather than ASSERT, since a function
    // with a return value cannot use ASSERT.
    EXPECT_TRUE(QTest::qWaitFor([this] { return isShown("importCloseButton"); }, 10000))
        << "the import did not end";
    auto* summary = child<QLabel>(wizard, "importResultLabel");
    // A missing or hidden summary gives an empty text, which then fails the caller's comparison.
    return summary && summary->isVisible() ? summary->text().toStdString() : std::string();
}

void ImportExportTest::showPreview(QDialog* wizard) {
    ASSERT_NE(wizard, nullptr);
    clickButton(wizard, "Next");
    auto* model = previewModel(wizard);
    EXPECT_TRUE(QTest::qWaitFor([model] { return model->preview() != nullptr; }))
        << "the preview was not read";
}

ImportPreviewModel* ImportExportTest::previewModel(QDialog* wizard) const {
    auto* table = child<QTableView>(wizard, "importPreviewTable");
    // Null when the table is absent or carries a model of another type.
    return table ? qobject_cast<ImportPreviewModel*>(table->model()) : nullptr;
}

std::vector<std::string> ImportExportTest::previewColumn(QDialog* wizard, int column) const {
    std::vector<std::string> texts;
    const auto* model = previewModel(wizard);
    for (int row = 0; row < model->rowCount(); ++row) {
        texts.push_back(model->index(row, column).data().toString().toStdString());
    }
    return texts;
}

std::vector<std::string> ImportExportTest::previewTicks(QDialog* wizard) const {
    std::vector<std::string> ticks;
    const auto* model = previewModel(wizard);
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex box = model->index(row, ImportPreviewModel::tickColumn);
        if (!(model->flags(box) & Qt::ItemIsUserCheckable)) {
            ticks.emplace_back("-");
        } else {
            ticks.emplace_back(box.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked
                                   ? "ticked"
                                   : "unticked");
        }
    }
    return ticks;
}

// Passes on setData's answer, so a row that refuses the tick gives false.
bool ImportExportTest::setTicked(QDialog* wizard, int row, bool ticked) {
    auto* model = previewModel(wizard);
    return model->setData(model->index(row, ImportPreviewModel::tickColumn),
                          ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

// The order matters: running store work ends while the window still exists, the window goes, and
// the pool is drained of what its closing may have started. Objects given to deleteLater are then
// deleted by hand, as no event loop returns here to do it. With those gone, the database is reset.
void ImportExportTest::closeWindowAndResetStore() {
    waitForStoreWork();
    window.reset();
    storeThreadPool().waitForDone();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    resetDatabase();
}

std::vector<std::string> ImportExportTest::storedPayees(const std::string& accountId) {
    std::vector<std::string> payees;
    for (const auto& row : LocalDbService::getLocalTransactions(accountId)) {
        payees.push_back(row.payee);
    }
    return payees;
}
