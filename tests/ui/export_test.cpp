// SPDX-License-Identifier: GPL-3.0-or-later
// Exporting from the window: the save dialog's choice of format, and the rows the register
// shows, through its filter when one is set.

#include "import/register_export.h"
#include "import_export_fixture.h"

#include <QAbstractButton>
#include <QTest>
#include <filesystem>

namespace {

// Drives the register export through the window and reads back the file it wrote. SetUp stores one
// account with two rows before a test opens the window, so the register already has them to show.
// exportAs clicks the button, answers the file dialog and returns the file's text, which the tests
// compare with literal text or with registerExportText run on the stored rows. Tests about the
// dialog itself or a failing write click the button on their own, because exportAs waits for a
// file to appear.
class ExportTest : public ImportExportTest {
protected:
    void SetUp() override {
        ImportExportTest::SetUp();
        addAccount("chk", "Checking");
        addRegisterRow({.id = "r1",
                        .accountId = "chk",
                        .date = "2024-01-02",
                        .payee = "Employer",
                        .amount = 250000,
                        .balance = 250000});
        // Amounts are whole cents: -1234 is exported as -12.34, and the balance carries on from
        // the row before, 250000 - 1234 = 248766.
        addRegisterRow({.id = "r2",
                        .accountId = "chk",
                        .date = "2024-01-03",
                        .payee = "Grocer",
                        .amount = -1234,
                        .balance = 248766,
                        .clr = "C"});
    }

    // Clicks Export, chooses the file and waits until it is written.
    std::string exportAs(const QString& fileName, const QString& nameFilter) {
        QTest::mouseClick(toolbarButton("exportButton"), Qt::LeftButton);
        chooseInFileDialog("exportFileDialog", fileName, nameFilter);
        QString written = fileName;
        // Works out the name the export ends up with: a .csv or .qif ending is kept, otherwise the
        // filter supplies it, so "by-filter" with the QIF filter is awaited as "by-filter.qif".
        // The comparison is case-sensitive.
        if (!written.endsWith(QStringLiteral(".csv")) &&
            !written.endsWith(QStringLiteral(".qif"))) {
            written += nameFilter.startsWith(QStringLiteral("QIF")) ? QStringLiteral(".qif")
                                                                    : QStringLiteral(".csv");
        }
        // Existence is all that is awaited, so each export needs a name not used before in its
        // test; a file already there would end the wait at once. A timeout is recorded as a
        // failure, but the read below still runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(written); })) << "nothing written";
        return readFile(written);
    }
};

TEST_F(ExportTest, TheSaveDialogChoosesTheFormatByExtensionOrFilter) {
    openWindow();
    const auto rows = LocalDbService::getLocalTransactions("chk");
    struct Case {
        const char* fileName;
        const char* nameFilter;
        ExportFormat format;
    };
    // The first two cases set the extension against the filter, and the extension wins. The last
    // two have no extension, so the filter decides; "by-filter-csv" ends in "-csv", not ".csv",
    // and still gets its ending added.
    const std::vector<Case> cases = {
        {"by-extension.qif", "CSV files (*.csv)", ExportFormat::qif},
        {"by-extension.csv", "QIF files (*.qif)", ExportFormat::csv},
        {"by-filter", "QIF files (*.qif)", ExportFormat::qif},
        {"by-filter-csv", "CSV files (*.csv)", ExportFormat::csv},
    };
    for (const auto& [fileName, nameFilter, format] : cases) {
        SCOPED_TRACE(fileName);
        const QString path = QString::fromStdString((root / fileName).string());
        EXPECT_EQ(exportAs(path, QString::fromLatin1(nameFilter)),
                  registerExportText(rows, format, DisplayFormats{}));
    }
}

TEST_F(ExportTest, AFilteredRegisterExportsTheRowsItShows) {
    openWindow();
    window->registerController().applyRegisterFilter(
        TransactionSearchCriteria{.payeeText = "groc"});
    // The filtered rows come from the store, so the count below is only meaningful once that work
    // is done. "groc" matches Grocer whatever the case and leaves Employer out.
    waitForStoreWork();
    ASSERT_EQ(registerRowCount(), 1);
    const std::string text = exportAs(QString::fromStdString((root / "filtered.csv").string()),
                                      QStringLiteral("CSV files (*.csv)"));
    // The balance and the cleared mark "C" have no column here, the empty check number, category
    // and memo keep their commas, and lines end in CRLF.
    EXPECT_EQ(text, "Date,Check Number,Payee,Category,Memo,Amount\r\n"
                    "2024-01-03,,Grocer,,,-12.34\r\n");
}

// The register as stored, not the rows on screen: of a long register those may be only the first
// few hundred while the rest is still being read, or after that read failed.
TEST_F(ExportTest, TheExportWritesTheRegisterAsStoredNotTheRowsOnScreen) {
    openWindow();
    ASSERT_EQ(registerRowCount(), 2);
    // Stored after the window has read its two rows, so only an export that goes back to the store
    // can contain it.
    addRegisterRow({.id = "r3",
                    .accountId = "chk",
                    .date = "2024-01-04",
                    .payee = "Landlord",
                    .amount = -90000,
                    .balance = 158766});
    const std::string text = exportAs(QString::fromStdString((root / "whole.csv").string()),
                                      QStringLiteral("CSV files (*.csv)"));
    EXPECT_EQ(text, registerExportText(LocalDbService::getLocalTransactions("chk"),
                                       ExportFormat::csv, DisplayFormats{}));
    // The comparison above would also hold if both sides lacked the new row, so it is looked for
    // by name.
    EXPECT_NE(text.find("Landlord"), std::string::npos);
    EXPECT_TRUE(QTest::qWaitFor([this] {
        return labelText("transientMessage").starts_with("Exported 3 rows");
    })) << labelText("transientMessage");
}

TEST_F(ExportTest, AnExportIntoAFolderThatIsNotThereNamesIt) {
    openWindow();
    // Never created, neither here nor by the export, as the last check confirms.
    const std::filesystem::path missing = root / "no such folder";
    QTest::mouseClick(toolbarButton("exportButton"), Qt::LeftButton);
    chooseInFileDialog("exportFileDialog",
                       QString::fromStdString((missing / "register.csv").string()),
                       QStringLiteral("CSV files (*.csv)"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return isShown("transientMessage"); }));
    const std::string message = labelText("transientMessage");
    EXPECT_NE(message.find(missing.string()), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The save dialog starts in a folder that exists: the documents folder, or the home folder of a
// user who has none.
TEST_F(ExportTest, TheSuggestedFileIsInAFolderThatExists) {
    const QByteArray keptHome = qgetenv("HOME");
    const QByteArray keptConfig = qgetenv("XDG_CONFIG_HOME");
    const std::filesystem::path home = root / "home";
    std::filesystem::create_directories(home);
    // Both must be set before the window opens. Qt on Linux takes the documents folder from
    // user-dirs.dirs in the config folder and falls back to Documents under HOME; the fresh config
    // folder has no such file.
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
    openWindow();
    struct Case {
        const char* name;
        bool documentsFolderExists;
        std::filesystem::path folder;
    };
    // The order matters: the second case creates Documents and it stays, so the case without it
    // has to come first.
    const Case cases[] = {
        {"no documents folder", false, home},
        {"a documents folder", true, home / "Documents"},
    };
    for (const auto& [name, documentsFolderExists, folder] : cases) {
        SCOPED_TRACE(name);
        if (documentsFolderExists) {
            std::filesystem::create_directories(home / "Documents");
        }
        QTest::mouseClick(toolbarButton("exportButton"), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("exportFileDialog") != nullptr; }));
        auto* dialog = qobject_cast<QFileDialog*>(shownDialog("exportFileDialog"));
        ASSERT_FALSE(dialog->selectedFiles().isEmpty());
        EXPECT_EQ(dialog->selectedFiles().constFirst().toStdString(),
                  (folder / "Checking.csv").string());
        // Closes the dialog without writing, so the next case's click opens one that works out its
        // folder anew.
        dialog->reject();
        letEventsRun();
    }
    qputenv("HOME", keptHome);
    qputenv("XDG_CONFIG_HOME", keptConfig);
}

TEST_F(ExportTest, ExportWaitsForAnAccount) {
    // Removes the account SetUp added, leaving the window nothing to export.
    resetDatabase();
    openWindow();
    EXPECT_FALSE(toolbarButton("exportButton")->isEnabled());
}

} // namespace
