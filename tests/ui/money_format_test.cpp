// SPDX-License-Identifier: GPL-3.0-or-later
// Money and dates in the user's own format, chosen in the settings and shown in every place the
// window writes them: the register, the account panel, the dialogs, the search results, the
// reports, the printout and the CSV export. What is stored does not change.

#include "import_export_fixture.h"
#include "models/register_transaction.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <functional>

namespace {

// Two transactions are put in a store, and the real window's own controls are used to read back
// how it writes them. Most helpers below open one dialog or tool, copy its text and close it
// again, so the first test can run them one after another on a single window. That test makes the
// whole round under the default format, then again on a new window with the settings in this map.
// The other two tests go the opposite way and type amounts or choose settings in the dialogs.
// Settings stored directly are written before the window is opened.
const std::map<std::string, std::string> euroSettings = {
    {"currency_symbol", "\u20AC"},
    {"currency_symbol_placement", "after_space"},
    {"decimal_mark", "comma"},
    {"grouping_mark", "point"},
    {"date_style", "day_month_year_points"},
};

// Amounts are whole cents, and the sign picks the register column: -123456 appears under payment,
// 987654321 under deposit.
class MoneyFormatTest : public ImportExportTest {
protected:
    void SetUp() override {
        ImportExportTest::SetUp();
        addAccount("chk", "Checking");
        // The tests find this row by position as row 0, ahead of the deposit dated a day later. A
        // new row with an earlier date could shift those positions.
        addRegisterRow({.id = "pay",
                        .accountId = "chk",
                        .date = "2024-03-07",
                        .payee = "Landlord",
                        .amount = -123456,
                        .balance = -123456});
        // The amount is large enough to need two grouping marks: 987654321 cents is 9.876.543,21
        // in the euro format. The running balance follows from the row before: -123456 + 987654321
        // = 987530865.
        addRegisterRow({.id = "dep",
                        .accountId = "chk",
                        .date = "2024-03-08",
                        .payee = "Employer",
                        .amount = 987654321,
                        .balance = 987530865,
                        .createdAt = "2024-03-08T10:00:00.000"});
        // The account's balance is set by hand and has to equal the last row's running balance,
        // because the tile, the header and the report are all expected to show 9875308.65.
        setAccountBalance("chk", 987530865);
    }

    // A file not written yet, so that no save dialog asks whether to replace it.
    QString newFileName(const std::string& extension) {
        // The counter goes up before use and is shared by both extensions. The first test
        // therefore writes register1.pdf and register2.csv, then register3.pdf and register4.csv
        // in the euro round.
        return QString::fromStdString(
            (root / ("register" + std::to_string(++filesWritten) + "." + extension)).string());
    }

    // Writes past the settings dialog and its checks, so the values must already be in the form
    // the dialog would store.
    static void storeSettings(const std::map<std::string, std::string>& settings) {
        for (const auto& [key, value] : settings) {
            LocalDbService::setAppState(key, value);
        }
    }

    // The message of the delete question for the first row, answered with Cancel.
    std::string deleteQuestion() {
        // The flow is given no row, so this click decides which transaction the question is about.
        clickRow(0);
        // The flow runs as far as its dialog and pauses there. The task is kept so that it can be
        // finished below.
        auto flow = window->registerController().confirmDeleteTransaction();
        QDialog* dialog = shownDialog("deleteTransactionDialog");
        // The text is copied out before the dialog closes. With no dialog the message stays empty
        // and the caller's comparison fails instead of a null pointer being read.
        const std::string message =
            dialog ? child<QLabel>(dialog, "confirmMessage")->text().toStdString() : "";
        if (dialog) {
            clickButton(dialog, "Cancel");
        }
        awaitFlow(flow);
        return message;
    }

    // The Date, Amount cells of the first result and the total of a search over all accounts.
    std::string searchResult() {
        // Only one payee matches, so the total must equal that single amount.
        auto flow =
            showAllAccountSearchResults(window->flowHost(), window->registerController(),
                                        LocalDbService::searchAllLocalTransactions(
                                            TransactionSearchCriteria{.payeeText = "Landlord"}));
        QDialog* results = shownDialog("allAccountSearchResultsDialog");
        if (!results) {
            return {};
        }
        const auto* model = child<QTableView>(results, "searchResultsTable")->model();
        const std::string text = model->index(0, 0).data().toString().toStdString() + " | " +
                                 model->index(0, 2).data().toString().toStdString() + " | " +
                                 child<QLabel>(results, "resultsTotalLabel")->text().toStdString();
        clickButton(results, "Close");
        awaitFlow(flow);
        return text;
    }

    // The last row of the balance report's table: the last day and its balance.
    std::string reportFigure() {
        // No task comes back from a button click, so the window is waited for by running the event
        // loop.
        QTest::mouseClick(toolbarButton("reportsButton"), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return shownDialog("reportsWindow") != nullptr; })) {
            return {};
        }
        QDialog* reports = shownDialog("reportsWindow");
        auto* status = child<QLabel>(reports, "reportStatusLabel");
        // The first figures come once the window knows the rows' dates; all dates then go by day.
        EXPECT_TRUE(QTest::qWaitFor([status] { return status->text().isEmpty(); }));
        // Choosing another period makes the report work again, which is why the status label has
        // to be empty a second time before the table is read.
        auto* period = child<QComboBox>(reports, "reportPeriodBox");
        period->setCurrentIndex(period->findText(QStringLiteral("All dates")));
        EXPECT_TRUE(QTest::qWaitFor([status] { return status->text().isEmpty(); }));
        const auto* model = child<QTableView>(reports, "balanceTable")->model();
        const int last = model->rowCount() - 1;
        const std::string text = model->index(last, 0).data().toString().toStdString() + " | " +
                                 model->index(last, 2).data().toString().toStdString();
        clickButton(reports, "Close");
        // There is no flow to await here, so queued events get a chance to run before the next
        // place uses the window.
        letEventsRun();
        return text;
    }

    // The printed row of the Landlord, as pdftotext lays it out.
    std::string printedRow() {
        QTest::mouseClick(toolbarButton("printButton"), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return shownDialog("printRegisterDialog") != nullptr; })) {
            return {};
        }
        clickButton(shownDialog("printRegisterDialog"), "Save as &PDF...");
        const QString fileName = newFileName("pdf");
        chooseInFileDialog("printPdfFileDialog", fileName);
        // A file exists from the moment it is created, perhaps before its content is complete. The
        // message is waited for as well, before another program reads the file.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(fileName); }, 20000));
        EXPECT_TRUE(QTest::qWaitFor([this] { return isShown("transientMessage"); }, 20000));
        QProcess pdftotext;
        // The last argument, a single dash, sends the text to standard output, and -raw keeps the
        // order in which the page was written, so a row's cells can be matched as one line.
        pdftotext.start(QStringLiteral(KORROWIN_PDFTOTEXT),
                        {QStringLiteral("-raw"), fileName, QStringLiteral("-")});
        EXPECT_TRUE(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (line.contains(QStringLiteral("Landlord"))) {
                // pdftotext writes the no-break space as a plain one.
                return line.simplified().replace(QChar(0x00A0), QLatin1Char(' ')).toStdString();
            }
        }
        // Without a matching line the whole text is returned, so the failed comparison shows what
        // was printed.
        return text.toStdString();
    }

    // The expected file has neither currency symbol nor grouping marks. With a decimal comma its
    // fields are split by semicolons, so -1234,56 stays one field.
    std::string exportedCsv() {
        QTest::mouseClick(toolbarButton("exportButton"), Qt::LeftButton);
        const QString fileName = newFileName("csv");
        chooseInFileDialog("exportFileDialog", fileName, QStringLiteral("CSV files (*.csv)"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(fileName); }));
        return readFile(fileName);
    }

    int filesWritten = 0;
};

TEST_F(MoneyFormatTest, EveryPlaceWritesMoneyAndDatesInTheChosenFormat) {
    struct Place {
        const char* name;
        // A function and not a finished text, because each place has to be read anew in both
        // rounds, after the window is open.
        std::function<std::string()> text;
        std::string plain;
        std::string euro;
    };
    const Place places[] = {
        {"register date cell", [this] { return cellText(0, RegisterColumn::date); }, "2024-03-07",
         "07.03.2024"},
        {"register payment cell", [this] { return cellText(0, RegisterColumn::payment); },
         "-$1234.56", "-1.234,56\u00A0\u20AC"},
        {"register deposit cell", [this] { return cellText(1, RegisterColumn::deposit); },
         "$9876543.21", "9.876.543,21\u00A0\u20AC"},
        {"register balance cell", [this] { return cellText(0, RegisterColumn::balance); },
         "-$1234.56", "-1.234,56\u00A0\u20AC"},
        {"account tile", [this] { return accountTileBalance(0); }, "$9875308.65",
         "9.875.308,65\u00A0\u20AC"},
        {"header balance", [this] { return labelText("balanceLabel"); }, "$9875308.65",
         "9.875.308,65\u00A0\u20AC"},
        {"delete question", [this] { return deleteQuestion(); },
         "Delete transaction:\n\nLandlord\n-$1234.56",
         "Delete transaction:\n\nLandlord\n-1.234,56\u00A0\u20AC"},
        {"search result", [this] { return searchResult(); }, "2024-03-07 | -$1234.56 | -$1234.56",
         "07.03.2024 | -1.234,56\u00A0\u20AC | -1.234,56\u00A0\u20AC"},
        {"report figure", [this] { return reportFigure(); }, "2024-03-08 | $9875308.65",
         "08.03.2024 | 9.875.308,65\u00A0\u20AC"},
        {"printed row", [this] { return printedRow(); },
         "2024-03-07 Landlord -$1234.56 -$1234.56 \u2713",
         "07.03.2024 Landlord -1.234,56 \u20AC -1.234,56 \u20AC \u2713"},
        {"CSV export", [this] { return exportedCsv(); },
         "Date,Check Number,Payee,Category,Memo,Amount\r\n2024-03-07,,Landlord,,,-1234.56\r\n"
         "2024-03-08,,Employer,,,9876543.21\r\n",
         "Date;Check Number;Payee;Category;Memo;Amount\r\n07.03.2024;;Landlord;;;-1234,56\r\n"
         "08.03.2024;;Employer;;;9876543,21\r\n"},
    };
    // The default round must come first: the euro settings stay in the store once written.
    for (const bool euro : {false, true}) {
        SCOPED_TRACE(euro ? "euro format" : "default format");
        if (euro) {
            // The old window goes before the settings change, so the next one starts under the new
            // format.
            window.reset();
            storeSettings(euroSettings);
        }
        openWindow();
        for (const auto& place : places) {
            SCOPED_TRACE(place.name);
            EXPECT_EQ(place.text(), euro ? place.euro : place.plain);
        }
    }
    // The amounts stay as they were stored.
    EXPECT_EQ(storedBalance("dep"), 987530865);
    EXPECT_EQ(queryInteger("SELECT amount FROM transactions WHERE id = 'pay'"), -123456);
}

// A typed amount is read under the chosen format, and an edit opens with the amount written the
// way the user types it, so that saving it unchanged keeps it.
TEST_F(MoneyFormatTest, TheTransactionDialogReadsAmountsInTheChosenFormat) {
    storeSettings(euroSettings);
    openWindow();
    // Built by hand with just the fields given here. The id must be that of the stored row, since
    // the last check looks there for the saved amount.
    RegisterTransaction row;
    row.id = "pay";
    row.transactionDate = "2024-03-07";
    row.payee = "Landlord";
    row.amount = -123456;
    QCoro::Task<> flow = window->registerController().showTransactionDialog(row);
    // The dialog is looked for only after the window's store work has come back.
    waitForStoreWork();
    QDialog* dialog = shownDialog("transactionDialog");
    ASSERT_NE(dialog, nullptr);
    auto* payment = child<QLineEdit>(dialog, "paymentField");
    // The field has neither sign nor symbol: -123456 is written as 1.234,56, and being in the
    // payment field makes it negative.
    EXPECT_EQ(payment->text().toStdString(), "1.234,56");
    // Under these settings the point groups and the comma divides, and a single decimal digit
    // means tenths. The text is 2000.50, stored as -200050 because it is a payment.
    payment->setText(QStringLiteral("2.000,5"));
    clickButton(dialog, "Save");
    awaitFlow(flow);
    EXPECT_EQ(queryInteger("SELECT amount FROM transactions WHERE id = 'pay'"), -200050);
}

// The settings choose the format; the register follows as soon as they are saved, and a format
// that could not be read back without guessing is not saved.
TEST_F(MoneyFormatTest, TheSettingsChooseTheFormat) {
    openWindow();
    ASSERT_EQ(cellText(0, RegisterColumn::payment), "-$1234.56");
    QCoro::Task<> flow = window->settingsFlow().showSettingsDialog();
    QDialog* dialog = shownDialog("settingsDialog");
    ASSERT_NE(dialog, nullptr);
    const auto example = [dialog] {
        return child<QLabel>(dialog, "formatExampleLabel")->text().toStdString();
    };
    // Only the start is compared; what follows the comma is left open.
    EXPECT_TRUE(example().starts_with("Example: -$1234567.89, ")) << example();
    // The entries are found by their beginning, since they carry more text, such as "Comma
    // (1,50)". A text that is not found gives index -1, which clears the choice.
    const auto choose = [dialog](const char* list, const char* text) {
        auto* box = child<QComboBox>(dialog, list);
        box->setCurrentIndex(box->findText(QString::fromUtf8(text), Qt::MatchStartsWith));
    };
    // The blanks around the symbol are typed on purpose: CHF is expected in the store without
    // them.
    child<QLineEdit>(dialog, "currencySymbolField")->setText(QStringLiteral(" CHF "));
    choose("symbolPlacementList", "Before, with a space");
    choose("decimalMarkList", "Comma");
    choose("groupingMarkList", "Comma");
    EXPECT_EQ(example(), "The grouping mark must differ from the decimal mark.");
    // This Save is refused and the dialog stays open, so the flow is not awaited yet. The same
    // dialog is corrected and saved below.
    clickButton(dialog, "Save");
    EXPECT_EQ(child<QLabel>(dialog, "settingsSaveError")->text().toStdString(),
              "The grouping mark must differ from the decimal mark.");
    EXPECT_EQ(LocalDbService::getAppState("decimal_mark"), std::nullopt);

    choose("groupingMarkList", "Apostrophe");
    choose("dateStyleList", "03/31/2025");
    EXPECT_TRUE(example().starts_with("Example: -CHF\u00A01'234'567,89, ")) << example();
    clickButton(dialog, "Save");
    awaitFlow(flow);
    EXPECT_EQ(LocalDbService::getAppState("currency_symbol"), "CHF");
    EXPECT_EQ(LocalDbService::getAppState("currency_symbol_placement"), "before_space");
    EXPECT_EQ(LocalDbService::getAppState("decimal_mark"), "comma");
    EXPECT_EQ(LocalDbService::getAppState("grouping_mark"), "apostrophe");
    EXPECT_EQ(LocalDbService::getAppState("date_style"), "month_day_year");
    // Read from the window that was open all along, without opening it again: -123456 is now -CHF
    // 1'234,56 with a no-break space after the symbol.
    EXPECT_EQ(cellText(0, RegisterColumn::payment), "-CHF\u00A01'234,56");
    EXPECT_EQ(cellText(0, RegisterColumn::date), "03/07/2024");
    EXPECT_EQ(labelText("balanceLabel"), "CHF\u00A09'875'308,65");

    // The dialog opens again on the saved choices.
    flow = window->settingsFlow().showSettingsDialog();
    dialog = shownDialog("settingsDialog");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QLineEdit>(dialog, "currencySymbolField")->text().toStdString(), "CHF");
    EXPECT_EQ(child<QComboBox>(dialog, "decimalMarkList")->currentText().toStdString(),
              "Comma (1,50)");
    clickButton(dialog, "Cancel");
    awaitFlow(flow);
}

} // namespace
