// SPDX-License-Identifier: GPL-3.0-or-later

#include "main_screen_fixture.h"
#include "rules/register_colors.h"

#include <QAbstractButton>
#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

namespace {

// Exercises the transaction search dialog through a real main screen, from typing in its fields to
// the effect on the register behind it. A test lays out accounts and rows, opens the window and
// calls showTransactionSearchDialog, which hands back a task that stays unfinished while the
// dialog is up. The helpers then find widgets by object name, fill them and read the error line.
// Once a button has closed the dialog, the task has to be awaited before the register, its filter
// line and the toolbar button are checked. Dialog pointers belong to one opening and are fetched
// again for the next.
class SearchDialogTest : public MainScreenTest {
protected:
    QDialog* searchDialog() const { return shownDialog("transactionSearchDialog"); }

    // Reports a missing field with EXPECT rather than ASSERT, because ASSERT cannot be used in a
    // function that returns a value. The test goes on after a failure here, so callers must handle
    // a null result themselves.
    static QLineEdit* field(QDialog* dialog, const char* objectName) {
        auto* found = child<QLineEdit>(dialog, objectName);
        EXPECT_NE(found, nullptr) << objectName;
        return found;
    }
    static std::string fieldText(QDialog* dialog, const char* objectName) {
        const auto* found = field(dialog, objectName);
        return found ? found->text().toStdString() : std::string();
    }
    static void type(QDialog* dialog, const char* objectName, const char* text) {
        QLineEdit* found = field(dialog, objectName);
        ASSERT_NE(found, nullptr);
        // Key clicks insert into whatever the field already holds, so old text has to go first.
        // Steps that type into the same field twice depend on this.
        found->clear();
        QTest::keyClicks(found, QString::fromUtf8(text));
    }
    static void chooseClearedStatus(QDialog* dialog, const char* value) {
        auto* choice = child<QComboBox>(dialog, "clearedStatusChoice");
        ASSERT_NE(choice, nullptr);
        // Picks the entry by its stored data ("uncleared") and not by the label on show
        // ("Uncleared"). An unknown value makes findData return -1, which leaves the box with
        // nothing chosen.
        choice->setCurrentIndex(choice->findData(QString::fromLatin1(value)));
    }
    // The red line's text; empty while it is hidden.
    static std::string errorLine(QDialog* dialog) {
        const auto* label = child<QLabel>(dialog, "searchErrorLabel");
        return label && label->isVisible() ? label->text().toStdString() : std::string();
    }

    // Alpha: 40 rows, every second one paid to Shop; Beta: one row.
    void arrangeAccounts() {
        addAccount("a", "Alpha");
        addAccount("b", "Beta");
        for (int index = 0; index < 40; ++index) {
            char createdAt[32];
            std::snprintf(createdAt, sizeof createdAt, "2024-01-01T10:00:%02d", index);
            // Amounts are in cents, so a row of -100 shows as -$1.00. Even rows go to Shop, which
            // makes 20 of them, and row 4, the one cleared row, is among these. The seconds in
            // createdAt run from 00 to 39 and give every row its own time.
            addRegisterRow({.id = "a" + std::to_string(index),
                            .accountId = "a",
                            .payee = index % 2 == 0 ? "Shop" : "Grocer",
                            .amount = -100,
                            .createdAt = createdAt,
                            .clr = index == 4 ? std::optional<std::string>("C") : std::nullopt});
        }
        // Also paid to Shop, so a search of Alpha that reached into Beta would count 21 rows
        // instead of 20.
        addRegisterRow({.id = "b0", .accountId = "b", .payee = "Shop", .amount = -100});
    }
};

TEST_F(SearchDialogTest, FilterIsAppliedToTheRegisterAndCleared) {
    arrangeAccounts();
    MainScreen& screen = openWindow();

    // The dialog is already up when this call returns, so it can be looked up at once. The task is
    // kept to be awaited after the button click.
    auto applying = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    QDialog* dialog = searchDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Search Alpha");
    EXPECT_EQ(errorLine(dialog), "");
    // The outer spaces and the small letter are deliberate: the search must still match "Shop",
    // and the reopened dialog shows the trimmed "shop".
    type(dialog, "payeeField", "  shop ");
    clickButton(dialog, "Search");
    awaitFlow(applying);

    EXPECT_EQ(searchDialog(), nullptr);
    EXPECT_EQ(registerRowCount(), 20);
    EXPECT_EQ(cellText(0, RegisterColumn::payee), "Shop");
    // 20 rows of -100 cents make -$20.00. The number on the toolbar button counts conditions, not
    // rows.
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 20 matching transactions, total -$20.00");
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current (1)");

    // Reopened, the dialog shows the filter; a second condition narrows it.
    auto narrowing = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    dialog = searchDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fieldText(dialog, "payeeField"), "shop");
    chooseClearedStatus(dialog, "uncleared");
    clickButton(dialog, "Search");
    awaitFlow(narrowing);
    // Row 4 is the one Shop row with a cleared mark, so "uncleared" takes 20 down to 19.
    EXPECT_EQ(registerRowCount(), 19);
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 19 matching transactions, total -$19.00");
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current (2)");

    // Clear Search shows the whole register again, at its newest rows.
    registerTable()->verticalScrollBar()->setValue(0);
    auto clearing = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    dialog = searchDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QComboBox>(dialog, "clearedStatusChoice")->currentText().toStdString(),
              "Uncleared");
    clickButton(dialog, "Clear Search");
    awaitFlow(clearing);
    letEventsRun();
    EXPECT_EQ(registerRowCount(), 40);
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current");
    // With nothing to scroll, both offsets below would be 0 and the comparison would pass without
    // showing anything.
    ASSERT_GT(maximumScrollOffset(), 0);
    EXPECT_EQ(scrollOffset(), maximumScrollOffset());

    // With no filter left, the dialog opens empty.
    auto cancelling = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    dialog = searchDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(fieldText(dialog, "payeeField"), "");
    EXPECT_EQ(child<QComboBox>(dialog, "clearedStatusChoice")->currentText().toStdString(), "Any");
    clickButton(dialog, "Cancel");
    awaitFlow(cancelling);
}

TEST_F(SearchDialogTest, FailedChecksKeepTheDialogOpenWithTheirMessage) {
    arrangeAccounts();
    MainScreen& screen = openWindow();
    auto flow = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    QDialog* dialog = searchDialog();
    ASSERT_NE(dialog, nullptr);

    clickButton(dialog, "Search");
    EXPECT_EQ(errorLine(dialog), "Enter at least one search condition.");
    EXPECT_EQ(child<QLabel>(dialog, "searchErrorLabel")->palette().color(QPalette::WindowText),
              QColor::fromRgba(errorTextColor));
    // The same dialog object is still up; it was not closed and opened again.
    EXPECT_EQ(searchDialog(), dialog);

    // Each failure replaces the line; what was typed stays.
    struct Step {
        const char* field;
        const char* text;
        const char* error;
    };
    // The steps build on each other, since every text stays in its field. They pin down the order
    // of the checks: malformed dates and amounts are reported before any range, then the date
    // range, the payment range and the deposit range. For instance, with a minimum payment of 50,
    // a maximum of 20 breaks the payment range too, but the date message stays until "date to"
    // becomes 2024-02-01. In the last step 50 to 50 is accepted, so the deposit range of 2 to 1
    // comes up.
    const Step steps[] = {
        {"dateFromField", "2024-1-1", "Dates must use YYYY-MM-DD."},
        {"dateToField", "2024-01-01", "Dates must use YYYY-MM-DD."},
        {"dateFromField", "2024-01-31", "Date from cannot be after date to."},
        {"minPaymentField", "abc", "Amounts must be positive numbers."},
        {"minPaymentField", "50", "Date from cannot be after date to."},
        {"maxPaymentField", "20", "Date from cannot be after date to."},
        {"dateToField", "2024-02-01", "Minimum payment cannot exceed maximum payment."},
        {"maxDepositField", "-1", "Amounts must be positive numbers."},
        {"maxDepositField", "1", "Minimum payment cannot exceed maximum payment."},
        {"minDepositField", "2", "Minimum payment cannot exceed maximum payment."},
        {"maxPaymentField", "50", "Minimum deposit cannot exceed maximum deposit."},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        type(dialog, step.field, step.text);
        clickButton(dialog, "Search");
        EXPECT_EQ(errorLine(dialog), step.error);
        EXPECT_EQ(fieldText(dialog, step.field), step.text);
        // An unfinished task shows that the failed check did not hand a result to the register.
        EXPECT_FALSE(flow.isReady());
    }

    // Escape closes without a result: nothing changes.
    QTest::keyClick(dialog, Qt::Key_Escape);
    awaitFlow(flow);
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_EQ(registerRowCount(), 40);
}

TEST_F(SearchDialogTest, SearchingOneAccountNeedsASelectedAccount) {
    // No account is added before the window opens, so there is none to select.
    MainScreen& screen = openWindow();
    auto flow = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    // The task ends by itself here, without any button being clicked, as no dialog opens.
    awaitFlow(flow);
    EXPECT_EQ(searchDialog(), nullptr);
    EXPECT_TRUE(isShown("transientMessage"));
    EXPECT_EQ(labelText("transientMessage"), "Select an account before searching.");

    // All accounts can be searched without one.
    auto all = showTransactionSearchDialog(screen.flowHost(), screen.registerController(), true);
    QDialog* dialog = searchDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Search All Accounts");
    clickButton(dialog, "Cancel");
    awaitFlow(all);
}

TEST_F(SearchDialogTest, FilterForAnAccountNoLongerSelectedIsDropped) {
    arrangeAccounts();
    MainScreen& screen = openWindow();
    auto flow = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    QDialog* dialog = searchDialog();
    ASSERT_NE(dialog, nullptr);
    type(dialog, "payeeField", "Shop");

    // A sync run or the accounts dialog may change the selection while the dialog is open.
    screen.registerController().selectAccount(LocalDbService::getLocalAccounts().at(1));
    // Beta has to be fully loaded before Search is clicked, or the late filter could meet the
    // register in the middle of the change.
    waitForStoreWork();
    clickButton(dialog, "Search");
    awaitFlow(flow);
    EXPECT_EQ(labelText("accountNameLabel"), "Beta");
    // Beta's single row is also paid to Shop, so the row count would be 1 with or without the
    // filter. The filter line and the button's text are what tell the two apart.
    EXPECT_FALSE(isShown("filterLineLabel"));
    EXPECT_EQ(toolbarButton("currentSearchButton")->text().toStdString(), "Current");
}

TEST_F(SearchDialogTest, CalendarButtonsPickDatesWithinTheirRange) {
    arrangeAccounts();
    MainScreen& screen = openWindow();
    auto flow = showTransactionSearchDialog(screen.flowHost(), screen.registerController());
    QDialog* dialog = searchDialog();
    ASSERT_NE(dialog, nullptr);
    // The picker is more lenient than Search: it reads this text, with spaces and single digits,
    // as 2024-03-05, while Search turns down a date such as 2024-1-1.
    type(dialog, "dateFromField", " 2024-3-5 ");

    // The calendar buttons are actions, not push buttons, so they are looked up as QAction and
    // triggered directly.
    auto* fromButton = child<QAction>(dialog, "dateFromCalendarButton");
    auto* toButton = child<QAction>(dialog, "dateToCalendarButton");
    ASSERT_NE(fromButton, nullptr);
    ASSERT_NE(toButton, nullptr);
    EXPECT_EQ(fromButton->toolTip().toStdString(), "Choose start date");
    EXPECT_EQ(toButton->toolTip().toStdString(), "Choose end date");

    fromButton->trigger();
    QDialog* picker = shownDialog("datePickerDialog");
    ASSERT_NE(picker, nullptr);
    auto* calendar = child<QCalendarWidget>(picker, "datePickerCalendar");
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    calendar->setSelectedDate(QDate(2024, 4, 10));
    clickButton(picker, "OK");
    // The field is filled some time after OK is clicked, once the waiting code resumes, so it is
    // polled. The date comes back in the padded form that Search accepts.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return fieldText(dialog, "dateFromField") == "2024-04-10"; }));

    // A date outside the range starts on the nearest day offered.
    type(dialog, "dateToField", "1850-07-01");
    toButton->trigger();
    picker = shownDialog("datePickerDialog");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(child<QCalendarWidget>(picker, "datePickerCalendar")->selectedDate(),
              QDate(1900, 1, 1));
    clickButton(picker, "Cancel");
    // Gives a wrongly delivered date the chance to arrive before the field is checked for being
    // unchanged.
    letEventsRun();
    EXPECT_EQ(fieldText(dialog, "dateToField"), "1850-07-01");
    child<QLineEdit>(dialog, "dateToField")->clear();

    // An empty field starts on today; Cancel leaves the field alone.
    toButton->trigger();
    picker = shownDialog("datePickerDialog");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(child<QCalendarWidget>(picker, "datePickerCalendar")->selectedDate(),
              QDate::currentDate());
    clickButton(picker, "Cancel");
    letEventsRun();
    EXPECT_EQ(fieldText(dialog, "dateToField"), "");
    EXPECT_EQ(shownDialog("datePickerDialog"), nullptr);

    // The one condition left is "date from" 2024-04-10, which none of Alpha's rows meets. A filter
    // without matches still counts as a filter, so its line is shown with zero totals.
    clickButton(dialog, "Search");
    awaitFlow(flow);
    EXPECT_EQ(labelText("filterLineLabel"), "Showing 0 matching transactions, total $0.00");
}

} // namespace
