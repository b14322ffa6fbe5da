// SPDX-License-Identifier: GPL-3.0-or-later
// The reports window as a user sees it: the table beside each chart, one account or all of
// them, the copy on the clipboard and the chart saved as a picture.

#include "import_export_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <set>

namespace {

using Table = std::vector<std::vector<std::string>>;

// Seeds a small two-account ledger, drives the reports dialog through its own widgets, and
// compares what tables, axes, clipboard and picture file show with figures worked out by hand.
// SetUp stores the rows before the window opens, and openReports then fixes the period, so the
// expected tables do not depend on today's date. Choices are followed by a wait on the status
// label, because figures are read in the background and the old ones stay on display meanwhile.
// Tables and charts are found by a shared name, such as "balance", with "Table" or "Chart" added.
// Amounts are stored in cents and shown as dollars.
class ReportsWindowTest : public ImportExportTest {
protected:
    // Checking pays rent and groceries and moves $500 to Savings; Savings earns interest. The
    // salary comes before the period the tests choose.
    void SetUp() override {
        // The base set-up has to come first, since the accounts and rows below go into the store
        // it prepares.
        ImportExportTest::SetUp();
        addAccount("chk", "Checking");
        addAccount("sav", "Savings");
        // The caller passes the running balance of the account itself; it is not computed here.
        // For Checking, 200000 less 4000 and the 50000 transfer is 146000, then less 120000 is
        // 26000, then less 2500 is 23500. A new row has to keep that chain consistent.
        const auto row = [this](std::string id, std::string accountId, std::string date,
                                std::string payee, std::string category, std::int64_t amount,
                                std::int64_t balance) {
            addRegisterRow({.id = std::move(id),
                            .accountId = std::move(accountId),
                            .date = std::move(date),
                            .payee = std::move(payee),
                            .category = std::move(category),
                            .amount = amount,
                            .balance = balance});
        };
        // This row is dated before 2024-01-01, so it appears in the reports as the opening balance
        // of $2000.00 and not as income.
        row("c1", "chk", "2023-12-20", "Employer", "Salary", 200000, 200000);
        row("c2", "chk", "2024-01-05", "Grocer", "Food", -4000, 196000);
        row("c3", "chk", "2024-02-03", "Landlord", "Rent", -120000, 26000);
        row("c4", "chk", "2024-02-14", "Grocer", "Food", -2500, 23500);
        row("s1", "sav", "2024-02-28", "Bank", "Interest", 125, 50125);
        // The two halves of one transfer: opposite amounts, each naming the other account, joined
        // by the same group id. The reports can cancel them over all accounts and still count one
        // half when a single account is chosen.
        for (const auto& [id, accountId, other, amount, balance] :
             {std::tuple{"t1", "chk", "sav", -50000, 146000},
              std::tuple{"t2", "sav", "chk", 50000, 50000}}) {
            addRegisterRow({.id = id,
                            .accountId = accountId,
                            .date = "2024-01-10",
                            .payee = "Transfer",
                            .category = "Transfer",
                            .amount = amount,
                            .balance = balance,
                            .transferAccountId = other,
                            .transferName = other,
                            .transferGroupId = "g1"});
        }
    }

    // Opens the window from the toolbar and chooses January and February 2024.
    QDialog* openReports() {
        // Rows a test adds itself must be stored before this call, so that the first reading
        // already includes them.
        openWindow();
        QTest::mouseClick(toolbarButton("reportsButton"), Qt::LeftButton);
        // A failed expectation does not stop a helper that returns a value, so the pointer is
        // checked again below and may come back null. Callers assert on it before using the
        // dialog.
        EXPECT_TRUE(QTest::qWaitFor([this] { return shownDialog("reportsWindow") != nullptr; }));
        QDialog* reports = shownDialog("reportsWindow");
        if (reports) {
            child<QDateEdit>(reports, "reportFromDate")->setDate(QDate(2024, 1, 1));
            child<QDateEdit>(reports, "reportToDate")->setDate(QDate(2024, 2, 29));
            // One wait serves both date changes, so the caller finds figures for the whole period
            // and not for a half-changed one.
            waitForFigures(reports);
        }
        return reports;
    }

    void waitForFigures(QDialog* reports) {
        // The label reads "Reading..." from the moment a choice changes until its figures arrive,
        // and is empty afterwards. Because the text is set at once, a wait started right after a
        // change cannot mistake the old figures for new ones.
        auto* status = child<QLabel>(reports, "reportStatusLabel");
        // On a timeout the test goes on, and the text still in the label is printed to show what
        // the window was stuck on.
        EXPECT_TRUE(QTest::qWaitFor([status] { return status->text().isEmpty(); }))
            << status->text().toStdString();
    }

    void chooseAccount(QDialog* reports, const char* name) {
        auto* box = child<QComboBox>(reports, "reportAccountBox");
        // The name must match an entry exactly. findText gives -1 for an unknown name, which would
        // leave the box with no choice at all.
        box->setCurrentIndex(box->findText(QString::fromLatin1(name)));
        waitForFigures(reports);
    }

    void showTab(QDialog* reports, int index) {
        // The tabs are, by index, 0 balance, 1 spending, 2 income and 3 payees; the index has to
        // agree with the name the caller later passes to tableTexts or seriesCount.
        child<QTabWidget>(reports, "reportTabs")->setCurrentIndex(index);
        waitForFigures(reports);
    }

    // The table's header and rows as texts.
    static Table tableTexts(QDialog* reports, const std::string& name) {
        const auto* table = child<QTableView>(reports, (name + "Table").c_str());
        Table texts;
        // A missing table gives an empty result without even a header, which differs from a table
        // that has no rows: that one still returns its header line.
        if (!table) {
            return texts;
        }
        const auto* model = table->model();
        std::vector<std::string> header;
        for (int column = 0; column < model->columnCount(); ++column) {
            header.push_back(model->headerData(column, Qt::Horizontal).toString().toStdString());
        }
        // The header is entry 0, so data row n of the model is entry n + 1 in the result. Tests
        // that index the result directly count on this.
        texts.push_back(header);
        for (int row = 0; row < model->rowCount(); ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < model->columnCount(); ++column) {
                // The display text is compared, not the raw number, so currency sign, decimals and
                // minus sign are part of what is tested.
                cells.push_back(model->index(row, column).data().toString().toStdString());
            }
            texts.push_back(cells);
        }
        return texts;
    }

    // The texts the chart writes along its money axis, lowest first.
    static QStringList moneyAxisLabels(QDialog* reports, const std::string& name,
                                       Qt::Orientation orientation) {
        const auto* view = child<QChartView>(reports, (name + "Chart").c_str());
        const auto axes = view->chart()->axes(orientation);
        if (axes.isEmpty()) {
            return {};
        }
        // QCategoryAxis derives from QValueAxis, so it has to be tried first. The other way round,
        // its named labels would be missed and evenly spaced ticks worked out in their place.
        if (auto* named = qobject_cast<QCategoryAxis*>(axes.constFirst())) {
            return named->categoriesLabels();
        }
        // A plain value axis writes its ticks, evenly spaced, with its printf format.
        const auto* values = qobject_cast<QValueAxis*>(axes.constFirst());
        // If the axis is of neither kind, the pointer is null, the loop does not run and the list
        // stays empty.
        QStringList labels;
        for (int tick = 0; values && tick < values->tickCount(); ++tick) {
            // The first tick stands at the minimum and the last at the maximum, so n ticks make n
            // - 1 steps. From 0 to 400 with 5 ticks this gives 0, 100, 200, 300 and 400. Qt
            // requires at least 2 ticks, which keeps the divisor above zero.
            const double value =
                values->min() + (values->max() - values->min()) * tick / (values->tickCount() - 1);
            labels << QString::asprintf(values->labelFormat().toLatin1().constData(), value);
        }
        return labels;
    }

    // The chart must already have an axis in this direction, as constFirst needs a non-empty list.
    // The caller makes sure of it by asserting on the labels first. The cast also accepts a
    // category axis, so both kinds report their range.
    static std::pair<double, double> moneyAxisRange(QDialog* reports, const std::string& name,
                                                    Qt::Orientation orientation) {
        const auto* view = child<QChartView>(reports, (name + "Chart").c_str());
        const auto* axis = qobject_cast<QValueAxis*>(view->chart()->axes(orientation).constFirst());
        return {axis->min(), axis->max()};
    }

    void chooseDates(QDialog* reports, QDate from, QDate to) {
        // Between the two calls the dates can be the wrong way round: going from January and
        // February to a start of 1 March leaves the start after the old end. The wait therefore
        // comes after the second change.
        child<QDateEdit>(reports, "reportFromDate")->setDate(from);
        child<QDateEdit>(reports, "reportToDate")->setDate(to);
        waitForFigures(reports);
    }

    static int seriesCount(QDialog* reports, const std::string& name) {
        const auto* view = child<QChartView>(reports, (name + "Chart").c_str());
        // -1 means there is no chart to ask, which keeps it apart from 0, a chart that is there
        // but draws nothing.
        return view && view->chart() ? static_cast<int>(view->chart()->series().size()) : -1;
    }
};

TEST_F(ReportsWindowTest, EachChartHasATableOfItsFigures) {
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    struct Case {
        const char* account;
        int tab;
        const char* name;
        Table expected;
    };
    // For Checking alone, $2000.00 less $40.00 of food and the $500.00 transfer leaves $1460.00,
    // and less $1200.00 and $25.00 leaves $235.00. Category columns and payees run from the
    // largest sum to the smallest, here Rent, Transfer, Food. Months without an amount in a
    // category show $0.00.
    const Case cases[] = {
        {"All accounts",
         0,
         "balance",
         // The transfer between the two accounts changes nothing.
         {{"Period", "Change", "Balance"},
          {"Opening balance", "", "$2000.00"},
          {"2024-01", "-$40.00", "$1960.00"},
          {"2024-02", "-$1223.75", "$736.25"}}},
        {"All accounts",
         1,
         "spending",
         {{"Period", "Rent", "Food", "Total"},
          {"2024-01", "$0.00", "$40.00", "$40.00"},
          {"2024-02", "$1200.00", "$25.00", "$1225.00"},
          {"Total", "$1200.00", "$65.00", "$1265.00"}}},
        {"All accounts",
         2,
         "income",
         {{"Period", "Interest", "Total"},
          {"2024-01", "$0.00", "$0.00"},
          {"2024-02", "$1.25", "$1.25"},
          {"Total", "$1.25", "$1.25"}}},
        {"All accounts",
         3,
         "payees",
         {{"Payee", "Spent", "Payments"},
          {"Landlord", "$1200.00", "1"},
          {"Grocer", "$65.00", "2"}}},
        {"Checking",
         0,
         "balance",
         {{"Period", "Change", "Balance"},
          {"Opening balance", "", "$2000.00"},
          {"2024-01", "-$540.00", "$1460.00"},
          {"2024-02", "-$1225.00", "$235.00"}}},
        {"Checking",
         1,
         "spending",
         // From one account the transfer is money gone.
         {{"Period", "Rent", "Transfer", "Food", "Total"},
          {"2024-01", "$0.00", "$500.00", "$40.00", "$540.00"},
          {"2024-02", "$1200.00", "$0.00", "$25.00", "$1225.00"},
          {"Total", "$1200.00", "$500.00", "$65.00", "$1765.00"}}},
    };
    // One dialog serves every case, so this also checks that switching account and tab replaces
    // the earlier figures.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.account) + " " + testCase.name);
        chooseAccount(reports, testCase.account);
        showTab(reports, testCase.tab);
        EXPECT_EQ(tableTexts(reports, testCase.name), testCase.expected);
        // The chart holds a single series even where the table has several category columns, such
        // as Rent and Food.
        EXPECT_EQ(seriesCount(reports, testCase.name), 1);
    }
}

// A balance that stays the same, or a single step, still gets an axis of distinct money
// figures around it; a bare number format once wrote "235, 235, 236, 236" beside a flat line.
TEST_F(ReportsWindowTest, AFlatBalanceOrASingleStepHasADistinctMoneyAxis) {
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    struct Case {
        const char* name;
        const char* account;
        QDate from;
        QDate to;
        // In dollars, as on the axis, and not in cents as in the stored rows: 23500 there is 235.0
        // here.
        double shownBalance;
    };
    // Checking ends February at $235.00 and has no later rows, so March to May is flat. January
    // over all accounts is one step, ending at $1960.00. Savings has its first row in January
    // 2024, so early 2023 shows zero, where a margin taken as a share of the balance would vanish.
    const Case cases[] = {
        {"three months without rows", "Checking", QDate(2024, 3, 1), QDate(2024, 5, 31), 235.0},
        {"one month", "All accounts", QDate(2024, 1, 1), QDate(2024, 1, 31), 1960.0},
        {"a balance of nothing", "Savings", QDate(2023, 1, 1), QDate(2023, 3, 31), 0.0},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        chooseAccount(reports, testCase.account);
        chooseDates(reports, testCase.from, testCase.to);
        const QStringList labels = moneyAxisLabels(reports, "balance", Qt::Vertical);
        // Without this check an empty label list would pass the comparison below, since zero
        // distinct labels equal zero labels.
        ASSERT_GE(labels.size(), 2) << labels.join(QStringLiteral(", ")).toStdString();
        // A set drops duplicates, so it ends up smaller than the list as soon as two ticks are
        // written alike.
        const std::set<QString> distinct(labels.begin(), labels.end());
        EXPECT_EQ(distinct.size(), static_cast<std::size_t>(labels.size()))
            << labels.join(QStringLiteral(", ")).toStdString();
        for (const QString& label : labels) {
            EXPECT_TRUE(label.contains(QLatin1Char('$'))) << label.toStdString();
        }
        // The balance must lie within the axis, and the axis must have some height, or a flat line
        // would have nothing to be drawn against.
        const auto [low, high] = moneyAxisRange(reports, "balance", Qt::Vertical);
        EXPECT_LE(low, testCase.shownBalance);
        EXPECT_GE(high, testCase.shownBalance);
        EXPECT_LT(low, high);
    }
}

// A new user's few rows fill the report, not eleven empty months before them.
TEST_F(ReportsWindowTest, TheFirstPeriodShownFitsTheRows) {
    // The rows from SetUp are from 2023 and 2024 and would stretch the period far back, so this
    // test starts from an empty store.
    resetDatabase();
    addAccount("chk", "Checking");
    // Taken once, so that the stored rows and the expected dates are counted from the same day.
    const QDate today = QDate::currentDate();
    std::int64_t balance = 0;
    for (const int daysAgo : {9, 4, 2}) {
        balance += 1000;
        addRegisterRow({.id = "r" + std::to_string(daysAgo),
                        .accountId = "chk",
                        .date = today.addDays(-daysAgo).toString(Qt::ISODate).toStdString(),
                        .amount = 1000,
                        .balance = balance});
    }
    // openReports is not used here because it sets the dates, and this test is about the period
    // the window chooses by itself.
    openWindow();
    QTest::mouseClick(toolbarButton("reportsButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("reportsWindow") != nullptr; }));
    QDialog* reports = shownDialog("reportsWindow");
    waitForFigures(reports);
    EXPECT_EQ(child<QComboBox>(reports, "reportPeriodBox")->currentText().toStdString(),
              "All dates");
    EXPECT_EQ(child<QComboBox>(reports, "reportGrainBox")->currentText().toStdString(), "By day");
    const Table table = tableTexts(reports, "balance");
    // From 9 days ago to 2 days ago, both included, is 9 - 2 + 1 = 8 days. Days without rows
    // between them are listed too, while the two days after the last row are not. The assertion
    // also protects the indexing below.
    ASSERT_EQ(table.size(), 2u + 8u) << "the header, the opening balance and eight days";
    // Entry 0 is the header and entry 1 the opening balance, so the first day is entry 2.
    EXPECT_EQ(table[2][0], today.addDays(-9).toString(Qt::ISODate).toStdString());
    EXPECT_EQ(table.back()[0], today.addDays(-2).toString(Qt::ISODate).toStdString());
    // Three deposits of 1000 cents each.
    EXPECT_EQ(table.back()[2], "$30.00");
}

TEST_F(ReportsWindowTest, ShortPeriodsAddUpByDayOrByWeek) {
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    chooseAccount(reports, "Checking");
    showTab(reports, 1);
    struct Case {
        const char* grain;
        QDate from;
        QDate to;
        Table expected;
    };
    // The first week begins before the chosen start of 1 February, and weeks without spending keep
    // their row of zeros. In the daily case Food has no column, because neither of its rows falls
    // between 2 and 4 February; a category needs an amount in the period, a day does not.
    const Case cases[] = {
        {"By week",
         QDate(2024, 2, 1),
         QDate(2024, 2, 29),
         // Weeks start on Monday: the rent of Saturday 3 February is in the week of 29 January.
         {{"Period", "Rent", "Food", "Total"},
          {"2024-01-29", "$1200.00", "$0.00", "$1200.00"},
          {"2024-02-05", "$0.00", "$0.00", "$0.00"},
          {"2024-02-12", "$0.00", "$25.00", "$25.00"},
          {"2024-02-19", "$0.00", "$0.00", "$0.00"},
          {"2024-02-26", "$0.00", "$0.00", "$0.00"},
          {"Total", "$1200.00", "$25.00", "$1225.00"}}},
        {"By day",
         QDate(2024, 2, 2),
         QDate(2024, 2, 4),
         {{"Period", "Rent", "Total"},
          {"2024-02-02", "$0.00", "$0.00"},
          {"2024-02-03", "$1200.00", "$1200.00"},
          {"2024-02-04", "$0.00", "$0.00"},
          {"Total", "$1200.00", "$1200.00"}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.grain);
        auto* grains = child<QComboBox>(reports, "reportGrainBox");
        grains->setCurrentIndex(grains->findText(QString::fromLatin1(testCase.grain)));
        // The change of grain is not waited for on its own; the wait in here covers the grain and
        // both dates together.
        chooseDates(reports, testCase.from, testCase.to);
        EXPECT_EQ(tableTexts(reports, "spending"), testCase.expected);
    }
}

// From one account a transfer without a category is money moved, named by where it went, not
// spending of no category.
TEST_F(ReportsWindowTest, OneAccountsTransferShowsAsATransfer) {
    // These rows leave the category out, unlike the pair from SetUp, which carries the category
    // "Transfer". That is why both a "Transfer" column and a "Transfer to Savings" column are
    // expected.
    for (const auto& [id, accountId, otherId, otherName, amount] :
         {std::tuple{"t3", "chk", "sav", "Savings", -30000},
          std::tuple{"t4", "sav", "chk", "Checking", 30000}}) {
        addRegisterRow({.id = id,
                        .accountId = accountId,
                        .date = "2024-02-20",
                        .payee = "Moving money",
                        .amount = amount,
                        .transferAccountId = otherId,
                        .transferName = otherName,
                        .transferGroupId = "g2"});
    }
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    struct Case {
        const char* account;
        int tab;
        const char* name;
        std::vector<std::string> header;
    };
    // The new columns take their place by size: from Checking, $300.00 moved comes after the
    // $500.00 transfer and before $65.00 of food. Seen from Savings the same money is income and
    // is named by where it came from.
    const Case cases[] = {
        {"Checking",
         1,
         "spending",
         {"Period", "Rent", "Transfer", "Transfer to Savings", "Food", "Total"}},
        {"Savings",
         2,
         "income",
         {"Period", "Transfer", "Transfer from Checking", "Interest", "Total"}},
        // Over all accounts the money never left.
        {"All accounts", 1, "spending", {"Period", "Rent", "Food", "Total"}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.account) + " " + testCase.name);
        chooseAccount(reports, testCase.account);
        showTab(reports, testCase.tab);
        const Table table = tableTexts(reports, testCase.name);
        ASSERT_FALSE(table.empty());
        EXPECT_EQ(table.front(), testCase.header);
    }
}

// A table of many categories shows every column, its totals too, while the chart keeps room.
TEST_F(ReportsWindowTest, ATableIsAsWideAsItsColumns) {
    // Four more categories join Rent, Transfer and Food to make seven. Amounts of $1234.56 make
    // the cells wide enough to put the layout under pressure.
    for (const char* category : {"Fuel", "Gym", "Books", "Pets"}) {
        addRegisterRow({.id = category,
                        .accountId = "chk",
                        .date = "2024-02-15",
                        .payee = "Shop",
                        .category = category,
                        .amount = -123456,
                        .balance = 0});
    }
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    chooseAccount(reports, "Checking");
    showTab(reports, 1);
    const auto* table = child<QTableView>(reports, "spendingTable");
    ASSERT_EQ(table->model()->columnCount(), 9) << "the period, seven categories, the total";
    // The header's length is the sum of its column widths. As long as it fits in the viewport, no
    // column has to be scrolled to.
    EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width());
    EXPECT_GE(child<QChartView>(reports, "spendingChart")->width(), 320);
}

TEST_F(ReportsWindowTest, APeriodWithoutRowsSaysSo) {
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    // The period lies after the last stored row. showTab does the waiting, for the dates and the
    // tab together.
    child<QDateEdit>(reports, "reportFromDate")->setDate(QDate(2030, 1, 1));
    child<QDateEdit>(reports, "reportToDate")->setDate(QDate(2030, 1, 31));
    showTab(reports, 3);
    EXPECT_EQ(tableTexts(reports, "payees"), (Table{{"Payee", "Spent", "Payments"}}));
    // Zero and not -1: the chart is still there and carries the message as its title, but has no
    // series.
    EXPECT_EQ(seriesCount(reports, "payees"), 0);
    EXPECT_EQ(child<QChartView>(reports, "payeesChart")->chart()->title().toStdString(),
              "No rows in this period");
}

TEST_F(ReportsWindowTest, CopyPutsTheTitleAndTableOnTheClipboard) {
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    chooseAccount(reports, "Checking");
    showTab(reports, 3);
    clickButton(reports, "&Copy as Text");
    // A blank line separates the title from the table, cells are parted by tabs, and no line break
    // follows the last row. The transfer is listed by its payee, since from Checking alone it
    // counts as money spent.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              "Top payees - Checking - 2024-01-01 to 2024-02-29\n"
              "\nPayee\tSpent\tPayments"
              "\nLandlord\t$1200.00\t1"
              "\nTransfer\t$500.00\t1"
              "\nGrocer\t$65.00\t2");
    // The header line is not counted as a row.
    EXPECT_EQ(child<QLabel>(reports, "reportStatusLabel")->text().toStdString(), "Copied 3 rows");
}

// While the figures of new choices are read the old ones stay shown, and a copy names them,
// not the choices still being read.
TEST_F(ReportsWindowTest, ACopyWhileNewFiguresAreReadNamesTheFiguresShown) {
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    chooseAccount(reports, "Checking");
    showTab(reports, 3);
    // While the gate exists the reading cannot finish. It is held by a pointer so that the test
    // can let it go halfway through.
    auto gate = std::make_unique<StoreThreadGate>();
    auto* accounts = child<QComboBox>(reports, "reportAccountBox");
    // The box is set directly, because chooseAccount would wait for figures that cannot arrive
    // while the gate is held.
    accounts->setCurrentIndex(accounts->findText(QStringLiteral("All accounts")));
    EXPECT_EQ(child<QLabel>(reports, "reportStatusLabel")->text().toStdString(), "Reading...");
    clickButton(reports, "&Copy as Text");
    // Just the first line is compared, as the title tells whose figures were copied.
    EXPECT_EQ(QApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0).toStdString(),
              "Top payees - Checking - 2024-01-01 to 2024-02-29");
    gate.reset();
    // The status has to become empty again before the second copy, which shows that the new
    // figures have replaced the old.
    waitForFigures(reports);
    clickButton(reports, "&Copy as Text");
    EXPECT_EQ(QApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0).toStdString(),
              "Top payees - All accounts - 2024-01-01 to 2024-02-29");
}

TEST_F(ReportsWindowTest, TheChartIsSavedAsAPicture) {
    QDialog* reports = openReports();
    ASSERT_NE(reports, nullptr);
    // No account or tab is chosen first: the window opens on the balance tab with Checking, and
    // the title expected below relies on that.
    clickButton(reports, "&Save as PNG...");
    // The name is given without an ending, to check that saving adds ".png".
    const QString fileName = QString::fromStdString((root / "balance").string());
    chooseInFileDialog("saveChartDialog", fileName);
    const QString written = fileName + QStringLiteral(".png");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(written); }));
    const QImage image(written, "PNG");
    EXPECT_FALSE(image.isNull());
    // The picture says what it shows: the title stands above the chart and in the file's own
    // title field.
    const QSize chart = child<QChartView>(reports, "balanceChart")->size() *
                        child<QChartView>(reports, "balanceChart")->devicePixelRatio();
    EXPECT_EQ(image.width(), chart.width());
    EXPECT_GT(image.height(), chart.height());
    EXPECT_EQ(image.text(QStringLiteral("Title")).toStdString(),
              "Balance over time - Checking - 2024-01-01 to 2024-02-29");
    // The status names the file without its folder.
    EXPECT_EQ(child<QLabel>(reports, "reportStatusLabel")->text().toStdString(),
              "Saved balance.png");
}

// Figures that come back after the window closed are dropped without harm.
TEST_F(ReportsWindowTest, ClosingWhileFiguresAreReadIsSafe) {
    openWindow();
    // The gate must exist before the click, so that the very first reading is held back.
    // openReports would not do here, as it waits for figures.
    auto gate = std::make_unique<StoreThreadGate>();
    QTest::mouseClick(toolbarButton("reportsButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("reportsWindow") != nullptr; }));
    QDialog* reports = shownDialog("reportsWindow");
    EXPECT_EQ(child<QLabel>(reports, "reportStatusLabel")->text().toStdString(), "Reading...");
    clickButton(reports, "Close");
    // Closing needs the event loop to run before the dialog is gone, and it must be gone before
    // the gate opens, or the figures would still find their window.
    letEventsRun();
    EXPECT_EQ(shownDialog("reportsWindow"), nullptr);
    gate.reset();
    // First the reading has to end in its thread, then the events it posted have to be handled
    // here. Without the second step a late result would not be delivered within the test.
    waitForStoreThreads();
    letEventsRun();
    EXPECT_TRUE(window->isVisible());
}

} // namespace
