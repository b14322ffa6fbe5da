// SPDX-License-Identifier: GPL-3.0-or-later
// How the import wizard reads a file, as the user sees and corrects it: the file's first lines
// with the row where its table starts, a direction column, the day and month order of a file
// whose dates read both ways, and the categories offered from the payees' earlier rows.

#include "import/csv_settings_memory.h"
#include "import_export_fixture.h"
#include "ui/import_preview_model.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

// A Dutch bank's download: lines of account details above the table, and the sign of each
// amount in a column of its own.
constexpr const char* preambleAndDirectionCsv =
    "Rekeningnummer;NL00BANK0123456789\n"
    "Periode;01-03-2024 t/m 31-03-2024\n"
    "\n"
    "Datum;Naam / Omschrijving;Af Bij;Bedrag (EUR);Mededelingen\n"
    "14-03-2024;Bakker;Af;12,50;brood\n"
    "15-03-2024;Werkgever;Bij;2.500,00;salaris\n";

// Tests of the wizard's first page, where the file's lines and the column choices influence each
// other. The helpers look the widgets up anew on each call, so they read the page as it stands
// after the last click or choice.
class ImportWizardReadingTest : public ImportExportTest {
protected:
    // Called once Close or Cancel has been clicked: the flow runs to its end, then the events left
    // over, before the stored rows are read.
    void finish(QCoro::Task<>& flow) {
        awaitFlow(flow);
        letEventsRun();
    }
    // A missing combo gives an empty text and so a failed comparison, not a crash.
    static std::string comboText(QDialog* wizard, const char* name) {
        auto* combo = child<QComboBox>(wizard, name);
        return combo ? combo->currentText().toStdString() : std::string();
    }
    static QTableWidget* fileLines(QDialog* wizard) {
        return child<QTableWidget>(wizard, "csvLinesTable");
    }
    // The line number of the row chosen as the table's start; empty when none is.
    static std::string startLineShown(QDialog* wizard) {
        // The number comes from the row's header, not from its index, which counts from 0: the row
        // at index 1 shows "2". No selected row, or more than one, gives an empty string.
        const auto rows = fileLines(wizard)->selectionModel()->selectedRows();
        return rows.size() == 1
                   ? fileLines(wizard)->verticalHeaderItem(rows.front().row())->text().toStdString()
                   : std::string();
    }
    // The titles name what a column is used for, not the file's own heading: "Datum" stands under
    // "Date". They change with the column combos, so they show whether the two agree.
    static std::vector<std::string> columnTitles(QDialog* wizard) {
        std::vector<std::string> titles;
        auto* lines = fileLines(wizard);
        for (int column = 0; column < lines->columnCount(); ++column) {
            titles.push_back(lines->horizontalHeaderItem(column)->text().toStdString());
        }
        return titles;
    }
    // `row` counts the table's rows from 0. visualRect gives viewport coordinates, so the click
    // goes to the viewport and not to the table, whose headers would shift the point.
    static void clickLine(QDialog* wizard, int row) {
        auto* lines = fileLines(wizard);
        const QRect cell = lines->visualRect(lines->model()->index(row, 0));
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    static void chooseIn(QDialog* wizard, const char* combo, const char* text) {
        auto* choice = child<QComboBox>(wizard, combo);
        ASSERT_NE(choice, nullptr) << combo;
        // -1 when no entry has exactly this text. Set as the index it would leave the combo empty,
        // so the helper stops before that.
        const int index = choice->findText(QString::fromUtf8(text));
        ASSERT_GE(index, 0) << text;
        choice->setCurrentIndex(index);
    }
    // Date and amount in cents, in the order the service returns the rows. The tests compare whole
    // lists, so a missing, extra or misplaced row fails them.
    std::vector<std::pair<std::string, std::int64_t>> storedRows(const std::string& accountId) {
        std::vector<std::pair<std::string, std::int64_t>> rows;
        for (const auto& row : LocalDbService::getLocalTransactions(accountId)) {
            rows.emplace_back(row.transactionDate, row.amount);
        }
        return rows;
    }
};

// Nothing is corrected by hand here: the start line, the columns and the signs must come out of
// detection alone, and the settings must be remembered after the import.
TEST_F(ImportWizardReadingTest, APreambleAndADirectionColumnAreReadAsDetectedAndKept) {
    addAccount("chk", "Betaalrekening");
    openWindow();
    QCoro::Task<> flow;
    QDialog* wizard = openWizardFor(flow, writeFile("transacties.csv", preambleAndDirectionCsv));
    ASSERT_NE(wizard, nullptr);

    // The file's lines with the table's header chosen, titled by what each column gives.
    ASSERT_NE(fileLines(wizard), nullptr);
    EXPECT_EQ(fileLines(wizard)->rowCount(), 5);
    EXPECT_EQ(startLineShown(wizard), "4");
    // In the file's column order, with the direction between payee and amount.
    EXPECT_EQ(columnTitles(wizard),
              (std::vector<std::string>{"Date", "Payee", "Direction", "Amount", "Memo"}));
    EXPECT_EQ(comboText(wizard, "dateColumnCombo"), "Datum");
    EXPECT_EQ(comboText(wizard, "directionColumnCombo"), "Af Bij");
    EXPECT_EQ(comboText(wizard, "amountColumnCombo"), "Bedrag (EUR)");
    // There is no month 14, so the dates can only be read day first and the question is not built
    // at all.
    EXPECT_EQ(child<QWidget>(wizard, "dateOrderQuestion"), nullptr)
        << "the 14th and 15th leave no doubt";

    showPreview(wizard);
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::payeeColumn),
              (std::vector<std::string>{"Bakker", "Werkgever"}));
    // The amounts have no sign in the file: "Af" turns 12,50 negative and "Bij" leaves 2.500,00
    // positive. The dot there separates thousands, so the result is 2500.00 and not 2.50.
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::amountColumn),
              (std::vector<std::string>{"-$12.50", "$2500.00"}));
    EXPECT_EQ(importAndReadSummary(wizard),
              "Betaalrekening: 2 rows written, 0 duplicates skipped, 0 rows refused");
    clickButton(wizard, "Close");
    finish(flow);

    EXPECT_EQ(storedRows("chk"), (std::vector<std::pair<std::string, std::int64_t>>{
                                     {"2024-03-14", -1250}, {"2024-03-15", 250000}}));
    // The next download of this bank opens with the same start line and direction column.
    const std::string text = preambleAndDirectionCsv;
    // Settings are looked up by the file's shape, worked out here from the same text and a fresh
    // detection, so the test needs no knowledge of how the wizard stored them.
    const auto kept = rememberedCsvSettings(csvFileShape(text, detectCsvSettings(text)));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->startLine, 4);
    EXPECT_EQ(kept->columns.direction, std::optional<std::size_t>(2));
}

// A wrong detection is put right by hand: the user picks the start line, says that there is no
// header, and names the columns.
TEST_F(ImportWizardReadingTest, TheTableStartsAtTheRowTheUserClicks) {
    addAccount("chk", "Girokonto");
    openWindow();
    QCoro::Task<> flow;
    // The line above the table is as wide as its rows, so it was taken for the table's header.
    QDialog* wizard = openWizardFor(
        flow, writeFile("umsaetze.csv", "Ums\xC3\xA4tze Girokonto;;\n15.03.2024;Miete;-850,00\n"
                                        "16.03.2024;B\xC3\xA4"
                                        "cker;-3,20\n"));
    ASSERT_NE(wizard, nullptr);
    // The two semicolons give the first line three fields, as many as the rows below have.
    EXPECT_EQ(startLineShown(wizard), "1");
    EXPECT_TRUE(child<QCheckBox>(wizard, "headerBox")->isChecked());

    // Index 1 is the file's second line, the first one with a date.
    clickLine(wizard, 1);
    EXPECT_EQ(startLineShown(wizard), "2");
    EXPECT_EQ(fileLines(wizard)->item(0, 0)->foreground().color(), QColor(0x9E, 0x9E, 0x9E))
        << "the skipped line does not look skipped";
    // On its box: the check box is as wide as the form, its text is not.
    auto* header = child<QCheckBox>(wizard, "headerBox");
    // A click in the middle of the widget could land beside the text and change nothing, so it
    // goes 8 pixels from the left at half the height.
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, QPoint(8, header->height() / 2));
    EXPECT_FALSE(header->isChecked());
    chooseIn(wizard, "dateColumnCombo", "Column 1 (15.03.2024)");
    chooseIn(wizard, "payeeColumnCombo", "Column 2 (Miete)");
    chooseIn(wizard, "amountColumnCombo", "Column 3 (-850,00)");
    EXPECT_EQ(columnTitles(wizard), (std::vector<std::string>{"Date", "Payee", "Amount"}));

    showPreview(wizard);
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::payeeColumn),
              (std::vector<std::string>{"Miete", "B\xC3\xA4"
                                                 "cker"}));
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::statusColumn),
              (std::vector<std::string>{"new", "new"}));
    // Called for its wait: the summary's text is not compared, the stored rows are.
    importAndReadSummary(wizard);
    clickButton(wizard, "Close");
    finish(flow);
    // -850,00 becomes -85000 cents and -3,20 becomes -320, so the comma was taken as the decimal
    // mark.
    EXPECT_EQ(storedRows("chk"), (std::vector<std::pair<std::string, std::int64_t>>{
                                     {"2024-03-15", -85000}, {"2024-03-16", -320}}));
}

// Both numbers of each date are 12 or less, so the file does not settle the order. Each case gives
// one of the two answers and follows it into the preview and the store.
TEST_F(ImportWizardReadingTest, ADayAndMonthOrderLeftOpenByTheFileIsAskedBeforeThePreview) {
    struct Case {
        const char* answer;
        std::string dateFormat;
        std::vector<std::pair<std::string, std::int64_t>> written;
    };
    // 03/04 is 3 April read day first and 4 March read month first; 05/04 is 5 April or 4 May. The
    // amounts are the same in both cases.
    const std::vector<Case> cases = {
        {"dayFirstButton", "DD/MM/YYYY", {{"2024-04-03", -85000}, {"2024-04-05", 210000}}},
        {"monthFirstButton", "MM/DD/YYYY", {{"2024-03-04", -85000}, {"2024-05-04", 210000}}},
    };
    // Each round adds the account "chk" again and imports the same file, which the reset at the
    // end of the round makes possible.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        addAccount("chk", "Checking");
        openWindow();
        QCoro::Task<> flow;
        QDialog* wizard = openWizardFor(
            flow, writeFile("april.csv", "Date,Payee,Amount\n03/04/2024,Rent,-850.00\n"
                                         "05/04/2024,Salary,2100.00\n"));
        ASSERT_NE(wizard, nullptr);
        auto* question = child<QWidget>(wizard, "dateOrderQuestion");
        ASSERT_NE(question, nullptr);
        EXPECT_TRUE(question->isVisible());
        // The warning must quote a date from the file itself, so the user can see what is in
        // doubt.
        EXPECT_NE(
            child<QLabel>(wizard, "dateOrderWarning")->text().indexOf(QStringLiteral("03/04")), -1);
        auto* next = child<QPushButton>(wizard, "importNextButton");
        EXPECT_FALSE(next->isEnabled()) << "the preview came before the order was chosen";

        QTest::mouseClick(child<QRadioButton>(wizard, c.answer), Qt::LeftButton);
        EXPECT_TRUE(next->isEnabled());
        // The button and the format combo hold the same choice, so the answer shows in the combo
        // as well.
        EXPECT_EQ(comboText(wizard, "dateOrderCombo"), c.dateFormat);
        showPreview(wizard);
        std::vector<std::string> dates;
        // The preview is compared by its dates alone, taken from the rows expected in the store.
        for (const auto& [date, amount] : c.written) {
            dates.push_back(date);
        }
        EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::dateColumn), dates);
        importAndReadSummary(wizard);
        clickButton(wizard, "Close");
        finish(flow);
        EXPECT_EQ(storedRows("chk"), c.written);
        closeWindowAndResetStore();
    }
}

// The offer counts the payee's earlier rows over both accounts and without regard to upper and
// lower case. For Grocer that is Food twice and Household once; within "chk" alone it would be one
// each.
TEST_F(ImportWizardReadingTest, ARowWithoutACategoryIsOfferedThePayeesMostFrequentOne) {
    addAccount("chk", "Checking");
    addAccount("card", "Card");
    addRegisterRow({.id = "g1", .accountId = "chk", .payee = "Grocer", .category = "Food"});
    addRegisterRow({.id = "g2", .accountId = "card", .payee = "Grocer", .category = "Food"});
    addRegisterRow({.id = "g3", .accountId = "chk", .payee = "grocer", .category = "Household"});
    addRegisterRow({.id = "c1", .accountId = "chk", .payee = "Cafe", .category = "Treats"});
    openWindow();
    QCoro::Task<> flow;
    QDialog* wizard = openWizardFor(
        flow, writeFile("march.csv", "Date,Payee,Amount,Category\n2024-03-05,GROCER,-20.00,\n"
                                     "2024-03-06,Grocer,-7.00,\n2024-03-07,Cafe,-3.00,Lunch\n"
                                     "2024-03-08,Bakery,-2.00,\n"));
    ASSERT_NE(wizard, nullptr);
    // With two accounts in the store the test names the target itself.
    chooseIn(wizard, "importAccountCombo", "Checking");
    showPreview(wizard);
    // The cafe keeps the file's own Lunch although its earlier row says Treats, and Bakery has no
    // earlier row to take a category from.
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::categoryColumn),
              (std::vector<std::string>{"Food", "Food", "Lunch", ""}));
    auto* model = previewModel(wizard);
    // An offered category is set in italics. A cell without a font of its own gives a default
    // QFont, which is upright.
    const auto italic = [model](int row) {
        return model->index(row, ImportPreviewModel::categoryColumn)
            .data(Qt::FontRole)
            .value<QFont>()
            .italic();
    };
    EXPECT_TRUE(italic(0)) << "an offered category looks like the file's own";
    EXPECT_FALSE(italic(2));

    // The second grocer's row is typed over in the preview.
    auto* table = child<QTableView>(wizard, "importPreviewTable");
    const QModelIndex cell = model->index(1, ImportPreviewModel::categoryColumn);
    // Opens the cell's editor directly, without a double click. The view puts editors into its
    // viewport, which is why the line edit is looked for there.
    table->edit(cell);
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "the category cannot be typed over";
    // With the offered "Food" selected, the typing replaces it instead of adding to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Snacks"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over once the key's events are through.
    letEventsRun();
    EXPECT_EQ(previewColumn(wizard, ImportPreviewModel::categoryColumn),
              (std::vector<std::string>{"Food", "Snacks", "Lunch", ""}));
    // A typed category is the user's own and loses the italics, while the text of the other rows
    // stays as it was.
    EXPECT_FALSE(italic(1));

    EXPECT_EQ(importAndReadSummary(wizard),
              "Checking: 4 rows written, 0 duplicates skipped, 0 rows refused");
    clickButton(wizard, "Close");
    finish(flow);
    std::vector<std::optional<std::string>> categories;
    for (const auto& row : LocalDbService::getLocalTransactions("chk")) {
        // ISO dates compare correctly as text. The account's earlier rows must not appear here, so
        // the filter keeps those from the file's first date on.
        if (row.transactionDate >= "2024-03-05") {
            categories.push_back(row.category);
        }
    }
    // The offered Food is written like a category from the file. Bakery's empty one is stored as
    // no value, not as an empty text.
    EXPECT_EQ(categories,
              (std::vector<std::optional<std::string>>{"Food", "Snacks", "Lunch", std::nullopt}));
}

} // namespace
