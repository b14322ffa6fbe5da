// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "main_screen_fixture.h"

#include <QFileDialog>
#include <QString>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

class ImportPreviewModel;

// The window with files to import and export: written into the test's data folder, chosen in the
// window's file dialogs as a user would, and read back.
class ImportExportTest : public MainScreenTest {
protected:
    QString writeFile(const std::string& name, const std::string& content) const;
    std::string readFile(const QString& fileName) const;

    // Waits for the file dialog of this name and accepts it with the file (and name filter).
    void chooseInFileDialog(const char* objectName, const QString& fileName,
                            const QString& nameFilter = {});

    // Waits for the wizard; null when it does not open.
    QDialog* waitForWizard();
    // Starts the import flow for the file and waits for its wizard.
    QDialog* openWizardFor(QCoro::Task<>& flow, const QString& fileName);
    // Confirms the preview and waits for the summary the wizard ends with; its text.
    std::string importAndReadSummary(QDialog* wizard);
    // Goes to the preview and waits until its rows are read.
    void showPreview(QDialog* wizard);
    ImportPreviewModel* previewModel(QDialog* wizard) const;
    // The preview's column as texts, row by row.
    std::vector<std::string> previewColumn(QDialog* wizard, int column) const;
    // The tick of each row: "ticked", "unticked", or "-" for a row that cannot be ticked.
    std::vector<std::string> previewTicks(QDialog* wizard) const;
    // Ticks or unticks a row through the table's model, as a click on its box does.
    bool setTicked(QDialog* wizard, int row, bool ticked);

    // Lets a table of cases start each case with no window over an empty store.
    void closeWindowAndResetStore();

    // The payees of the account's live rows in register order.
    std::vector<std::string> storedPayees(const std::string& accountId);
};
