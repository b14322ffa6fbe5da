// SPDX-License-Identifier: GPL-3.0-or-later
// Printing the register: to a PDF file chosen in a save dialog and through the print dialog, the
// PDF read back as text with pdftotext.

#include "import_export_fixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <regex>

namespace {

// Prints a register with known balances and compares the PDF's text, page size and final message.
// SetUp stores the rows before a test opens the window. A test then picks the rows in the
// register's print dialog, names the file in a file dialog or on the printer, and waits for the
// window's message, which marks the PDF as complete. That message must be hidden when the wait
// begins, so a test that prints several times hides it after each file.
class PrintTest : public ImportExportTest {
protected:
    // Checking opens 2024 with $1000.00 from December, pays 60 shops in January and February
    // (one dollar each) and pays $50.00 in April.
    void SetUp() override {
        ImportExportTest::SetUp();
        addAccount("chk", "Checking");
        // Amounts are in cents, so 100000 is $1000.00. The date lies before 2024 to give a range
        // starting in January an opening balance other than zero.
        addRegisterRow({.id = "r0",
                        .accountId = "chk",
                        .date = "2023-12-15",
                        .payee = "Employer",
                        .amount = 100000,
                        .balance = 100000});
        std::int64_t balance = 100000;
        for (int shop = 1; shop <= 60; ++shop) {
            // Each row stores the balance after it: 99900 after Shop 1 and 94000, or $940.00,
            // after Shop 60.
            balance -= 100;
            // One shop a day: Shop 1 falls on 1 January and Shop 60 on 29 February, since 2024 is
            // a leap year.
            const QDate date = QDate(2024, 1, 1).addDays(shop - 1);
            addRegisterRow({.id = "s" + std::to_string(shop),
                            .accountId = "chk",
                            .date = date.toString(Qt::ISODate).toStdString(),
                            .payee = "Shop " + std::to_string(shop),
                            .amount = -100,
                            .balance = balance});
        }
        // Lies after the range the tests print and brings the balance to 89000, or $890.00.
        addRegisterRow({.id = "later",
                        .accountId = "chk",
                        .date = "2024-04-02",
                        .payee = "Later",
                        .amount = -5000,
                        .balance = balance - 5000});
    }

    // Presses Print..., picks the rows (a date range when given) and presses `button`.
    void choosePrint(std::optional<std::pair<QDate, QDate>> dates, const char* button) {
        QTest::mouseClick(toolbarButton("printButton"), Qt::LeftButton);
        // The dialog need not be there as soon as the click returns, so it is waited for.
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return shownDialog("printRegisterDialog") != nullptr; }));
        QDialog* dialog = shownDialog("printRegisterDialog");
        // Without dates the dialog's preset choice of rows stays as it is.
        if (dates) {
            child<QRadioButton>(dialog, "printDatesOption")->setChecked(true);
            child<QDateEdit>(dialog, "printFromDate")->setDate(dates->first);
            child<QDateEdit>(dialog, "printToDate")->setDate(dates->second);
        }
        // The file or print dialog that follows is left to the caller.
        clickButton(dialog, button);
    }

    // The text of a PDF, laid out as on the page.
    static std::string pdfText(const QString& fileName) {
        QProcess pdftotext;
        // The final "-" sends the text to standard output. With -layout a label and its amount
        // stay on one line, which the balance patterns in the tests rely on.
        pdftotext.start(QStringLiteral(KORROWIN_PDFTOTEXT),
                        {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        EXPECT_EQ(pdftotext.exitCode(), 0) << pdftotext.readAllStandardError().toStdString();
        return pdftotext.readAllStandardOutput().toStdString();
    }

    // Waits until the file is written whole: the window reports it when it is.
    std::string waitForPdf(const QString& fileName) {
        // A message still visible from an earlier print would end this wait at once.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return find<QWidget>("transientMessage")->isVisible(); }, 20000));
        EXPECT_TRUE(QFile::exists(fileName))
            << fileName.toStdString() << " / "
            << find<QLabel>("transientMessage")->text().toStdString();
        return pdfText(fileName);
    }

    // The width and height of the PDF's first page in points, as its page box gives them.
    static std::pair<double, double> pdfPageSize(const QString& fileName) {
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string bytes = file.readAll().toStdString();
        std::smatch box;
        // Searches the raw bytes for a page box that starts at 0 0; the first match gives the
        // size.
        EXPECT_TRUE(std::regex_search(
            bytes, box, std::regex(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])")));
        // Without a match the size is 0 by 0, so the caller's comparison fails and no missing
        // group is read.
        return box.empty() ? std::pair{0.0, 0.0}
                           : std::pair{std::stod(box[1].str()), std::stod(box[2].str())};
    }

    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    static int occurrences(const std::string& text, const std::string& part) {
        int count = 0;
        // Goes on one character after each hit, so overlapping matches count too.
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }
};

TEST_F(PrintTest, ADateRangeAsPdfHasTitleRowsBalancesAndPageNumbers) {
    openWindow();
    choosePrint(std::pair{QDate(2024, 1, 1), QDate(2024, 3, 31)}, "Save as &PDF...");
    // The name is given without a suffix, and the file is expected with .pdf added.
    const QString fileName = QString::fromStdString((root / "range").string());
    chooseInFileDialog("printPdfFileDialog", fileName);
    const std::string text = waitForPdf(fileName + QStringLiteral(".pdf"));

    // The blank after "Shop 1" keeps Shop 10 to Shop 19 from matching. $999.00 is the balance
    // after the first shop, and 2024-02-29 the date of the last.
    for (const char* expected :
         {"Checking - Register", "Period: 2024-01-01 to 2024-03-31", "Shop 1 ", "Shop 60",
          "2024-02-29", "-$1.00", "$999.00", "Page 1 of 2", "Page 2 of 2"}) {
        EXPECT_TRUE(contains(text, expected)) << expected << "\n" << text;
    }
    // Employer lies before the range and Later after it; neither may appear as a row, though
    // Employer's amount is in the opening balance.
    for (const char* absent : {"Employer", "Later", "Page 3"}) {
        EXPECT_FALSE(contains(text, absent)) << absent;
    }
    // The balance before the first row and after the last, each on its line.
    EXPECT_TRUE(std::regex_search(text, std::regex("Opening balance +\\$1000\\.00"))) << text;
    // $1000.00 less 60 payments of $1.00.
    EXPECT_TRUE(std::regex_search(text, std::regex("Closing balance +\\$940\\.00"))) << text;
    // Both pages name the account.
    EXPECT_EQ(occurrences(text, "Checking - Register"), 2);
}

// The paper is chosen before the PDF is written; it starts across the page, as eleven columns
// need.
TEST_F(PrintTest, ThePdfIsWrittenOnThePaperChosen) {
    openWindow();
    struct Case {
        const char* paper;
        const char* orientation;
        double width;
        double height;
    };
    // Sizes are in points, 72 to the inch. Letter is 8.5 by 11 inches, so across the page it is 11
    // × 72 = 792 wide and 612 high.
    const Case cases[] = {
        {"A4", "Portrait", 595.3, 841.9},
        {"Letter", "Landscape", 792, 612},
        {"Legal", "Portrait", 612, 1008},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.paper) + " " + testCase.orientation);
        // Opens the dialog without choosePrint, because paper and orientation must be set before
        // the button is pressed.
        QTest::mouseClick(toolbarButton("printButton"), Qt::LeftButton);
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return shownDialog("printRegisterDialog") != nullptr; }));
        QDialog* dialog = shownDialog("printRegisterDialog");
        auto* orientations = child<QComboBox>(dialog, "printOrientationBox");
        ASSERT_NE(orientations, nullptr);
        // Checked in every round: the Portrait chosen for A4 must not be the preset when the
        // dialog opens for Letter.
        EXPECT_EQ(orientations->currentText().toStdString(), "Landscape");
        auto* papers = child<QComboBox>(dialog, "printPaperSizeBox");
        ASSERT_NE(papers, nullptr);
        papers->setCurrentIndex(papers->findText(QString::fromLatin1(testCase.paper)));
        orientations->setCurrentIndex(
            orientations->findText(QString::fromLatin1(testCase.orientation)));
        clickButton(dialog, "Save as &PDF...");
        const QString fileName = QString::fromStdString(
            (root / (std::string(testCase.paper) + testCase.orientation + ".pdf")).string());
        chooseInFileDialog("printPdfFileDialog", fileName);
        waitForPdf(fileName);
        const auto [width, height] = pdfPageSize(fileName);
        // Half a point of tolerance covers rounding, as A4 is not a whole number of points.
        EXPECT_NEAR(width, testCase.width, 0.5);
        EXPECT_NEAR(height, testCase.height, 0.5);
        // Otherwise the next round's waitForPdf would take this message for its own.
        find<QWidget>("transientMessage")->hide();
    }
}

TEST_F(PrintTest, TheRowsOfAFilterPrintWithTheRegistersBalances) {
    openWindow();
    // The lower-case text matches any payee that contains it in either case, which here means two
    // rows.
    window->registerController().applyRegisterFilter(
        TransactionSearchCriteria{.payeeText = "shop 6"});
    // The filter reads from the store, so the rows can be counted only after that work is done.
    waitForStoreWork();
    ASSERT_EQ(registerRowCount(), 2); // Shop 6 and Shop 60
    choosePrint(std::nullopt, "Save as &PDF...");
    const QString fileName = QString::fromStdString((root / "filtered.pdf").string());
    chooseInFileDialog("printPdfFileDialog", fileName);
    const std::string text = waitForPdf(fileName);

    EXPECT_TRUE(contains(text, "Rows matching the search (1 condition)")) << text;
    EXPECT_TRUE(contains(text, "Shop 60")) << text;
    EXPECT_FALSE(contains(text, "Shop 7")) << text;
    EXPECT_TRUE(contains(text, "Page 1 of 1")) << text;
    // Before Shop 6 the register stood at $995.00, after Shop 60 at $940.00.
    EXPECT_TRUE(std::regex_search(text, std::regex("Opening balance +\\$995\\.00"))) << text;
    // The two rows printed add up to only $2.00, which would lead from $995.00 to $993.00; $940.00
    // shows that the closing balance is the register's own.
    EXPECT_TRUE(std::regex_search(text, std::regex("Closing balance +\\$940\\.00"))) << text;
    // The message counts the filtered rows and names the file without its folder.
    EXPECT_EQ(find<QLabel>("transientMessage")->text().toStdString(),
              "Saved 2 rows to filtered.pdf");
}

TEST_F(PrintTest, ThePrintDialogPrintsOnTheChosenPrinter) {
    openWindow();
    choosePrint(std::nullopt, "Print...");
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("printDialog") != nullptr; }));
    auto* dialog = qobject_cast<QPrintDialog*>(shownDialog("printDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // The printer a user would pick: one that writes a file.
    const QString fileName = QString::fromStdString((root / "printed.pdf").string());
    // The output is set before the dialog is accepted, since printing starts from the printer as
    // it stands then.
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(fileName);
    // Ends the dialog with the result a press on its print button would give.
    dialog->done(QDialog::Accepted);
    const std::string text = waitForPdf(fileName);
    EXPECT_TRUE(contains(text, "Period: All dates")) << text;
    EXPECT_TRUE(contains(text, "Employer")) << text;
    EXPECT_TRUE(contains(text, "Later")) << text;
    // Employer is the first row of all: its balance of $1000.00 less its amount of $1000.00 leaves
    // zero.
    EXPECT_TRUE(std::regex_search(text, std::regex("Opening balance +\\$0\\.00"))) << text;
    EXPECT_TRUE(std::regex_search(text, std::regex("Closing balance +\\$890\\.00"))) << text;
    // 62 rows: Employer, the 60 shops and Later.
    EXPECT_EQ(find<QLabel>("transientMessage")->text().toStdString(), "Printed 62 rows");
}

TEST_F(PrintTest, CancellingPrintsNothing) {
    openWindow();
    choosePrint(std::nullopt, "Print...");
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("printDialog") != nullptr; }));
    shownDialog("printDialog")->reject();
    // Gives a print that was started by mistake time to show itself before the checks.
    letEventsRun();
    EXPECT_EQ(shownDialog("printDialog"), nullptr);
    EXPECT_FALSE(find<QWidget>("transientMessage")->isVisible());
}

// Rows that cannot be read are said so, and no file dialog asks where to save nothing.
TEST_F(PrintTest, RowsThatCannotBeReadAreSaidSo) {
    openWindow();
    // Renamed after the window has opened, so the window loads as usual and the reading for the
    // print is what fails.
    exec("ALTER TABLE transactions RENAME TO unreadable");
    choosePrint(std::pair{QDate(2024, 1, 1), QDate(2024, 3, 31)}, "Save as &PDF...");
    ASSERT_TRUE(QTest::qWaitFor([this] { return find<QWidget>("transientMessage")->isVisible(); }));
    // rfind with position 0 tests for a prefix; the text after it is the reason, which is not
    // compared.
    EXPECT_EQ(find<QLabel>("transientMessage")
                  ->text()
                  .toStdString()
                  .rfind("The register could not be read for printing: ", 0),
              0u)
        << find<QLabel>("transientMessage")->text().toStdString();
    EXPECT_EQ(shownDialog("printPdfFileDialog"), nullptr);
}

TEST_F(PrintTest, PrintingWaitsForAnAccount) {
    // Removes the account and the rows that SetUp added, leaving a window with nothing to print.
    resetDatabase();
    openWindow();
    EXPECT_FALSE(toolbarButton("printButton")->isEnabled());
    // Reports stay available, so the print button is disabled by itself and not along with the
    // whole toolbar.
    EXPECT_TRUE(toolbarButton("reportsButton")->isEnabled());
}

} // namespace
