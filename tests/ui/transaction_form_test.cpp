// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/transaction_form.h"

#include "transaction_dialog_fixture.h"
#include "ui/dialogs/transaction_dialog.h"
#include "ui/suggestion_field.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCalendarWidget>
#include <QCompleter>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Tests the form for entering a transaction, first as a lone widget and then inside the dialog
// that a running window opens. The fixture tests first store rows for one account, then open the
// window and the dialog, type into fields found by object name, and read back the fields, the
// suggestion lists or the database. Each dialog is tied to a coroutine task that the test keeps
// until the dialog has been saved or dismissed and the task has ended. The lists are compared as
// plain strings in row order, so both the filtering and the sorting of suggestions are checked.
std::vector<std::string> listedTexts(const QAbstractItemView* list) {
    std::vector<std::string> texts;
    const auto* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        texts.push_back(model->index(row, 0).data().toString().toStdString());
    }
    return texts;
}

// arrangeSuggestions runs before the window is opened in these tests, while suggestionField looks
// inside the open dialog and so is of use only after it is shown.
class TransactionFormTest : public TransactionDialogTest {
protected:
    // An account whose recent rows give the suggestion lists.
    void arrangeSuggestions() {
        addAccount("chk", "Checking");
        int index = 0;
        // The names are picked to tell the matching rules apart: "Shopwell" and "shop-rite" share
        // a prefix but differ in case, and "Bookshop" contains "shop" without starting with it.
        // The index is raised before use, so the ids run from r1 to r4 in this order.
        for (const char* payee : {"Shopwell", "Bookshop", "shop-rite", "Grocer"}) {
            addRegisterRow({.id = "r" + std::to_string(++index),
                            .accountId = "chk",
                            .date = today(),
                            .payee = payee,
                            .amount = -100,
                            .comment = std::string("note ") + payee});
        }
        // Row r4 gets no category, so four rows yield three categories. "Food" and "Books" both
        // contain "oo" and "Household" does not, which the category filter test relies on.
        exec("UPDATE transactions SET category = 'Food' WHERE id = 'r1'");
        exec("UPDATE transactions SET category = 'Books' WHERE id = 'r2'");
        exec("UPDATE transactions SET category = 'Household' WHERE id = 'r3'");
    }

    SuggestionField* suggestionField(const char* objectName) const {
        return child<SuggestionField>(dialog(), objectName);
    }
};

// The form alone, given exactly the width it is laid out in.
TEST(TransactionFormLayout, SwitchesAt700WithoutLosingEntries) {
    const TransactionFieldTexts texts{.date = "2024-03-05",
                                      .checknumber = "101",
                                      .payee = "Grocer",
                                      .payment = "12.34",
                                      .deposit = "",
                                      .category = "Food",
                                      .comment = "weekly"};
    TransactionForm form(texts, {.payees = {}, .comments = {}, .categories = {"Food"}},
                         MoneyFormat{}, nullptr);
    // One pixel below the switch at 700. The size is set before showing, so the form starts out
    // narrow.
    form.resize(699, 400);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // These helpers look the widget up on every call, so the same one reads the current text
    // before and after the arrangement changes.
    const auto label = [&form](const char* name) {
        return child<QLabel>(&form, name)->text().toStdString();
    };
    const auto placeholder = [&form](const char* name) {
        return child<QLineEdit>(&form, name)->placeholderText().toStdString();
    };
    const auto chooseDateTip = [&form] {
        return child<QAction>(&form, "chooseDateAction")->toolTip().toStdString();
    };

    EXPECT_FALSE(form.isWide());
    EXPECT_EQ(label("checkNumberLabel"), "Check Number");
    EXPECT_EQ(placeholder("dateField"), "");
    EXPECT_EQ(placeholder("paymentField"), "");
    EXPECT_EQ(chooseDateTip(), "");
    // Narrow: one column, Payment and Deposit side by side sharing the width.
    auto* payment = child<QLineEdit>(&form, "paymentField");
    auto* deposit = child<QLineEdit>(&form, "depositField");
    auto* payee = child<QLineEdit>(&form, "payeeField");
    // One pixel of difference is allowed because an odd width cannot be split evenly.
    EXPECT_NEAR(payment->width(), deposit->width(), 1);
    // Positions are mapped to the form because a widget's own y() is relative to its parent, and
    // the two fields need not share one.
    EXPECT_GT(payee->mapTo(&form, QPoint(0, 0)).y(),
              child<QLineEdit>(&form, "dateField")->mapTo(&form, QPoint(0, 0)).y());
    // Editing before the switch makes sure that the form carries over what the user typed, not
    // just the texts it was constructed with.
    typeInto(child<QLineEdit>(&form, "depositField"), "5");
    typeInto(child<QLineEdit>(&form, "commentField"), "changed");

    form.resize(700, 400);
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.isWide(); }));
    EXPECT_EQ(label("checkNumberLabel"), "Check");
    EXPECT_EQ(placeholder("dateField"), "YYYY-MM-DD");
    EXPECT_EQ(placeholder("checkNumberField"), "1234");
    EXPECT_EQ(placeholder("payeeField"), "Enter a payee");
    EXPECT_EQ(placeholder("paymentField"), "12.34");
    EXPECT_EQ(placeholder("depositField"), "100.00");
    EXPECT_EQ(placeholder("commentField"), "Enter notes");
    EXPECT_EQ(chooseDateTip(), "Choose date");
    // Wide: payment and deposit 130 each on the payee's row; the category box 260 below.
    EXPECT_EQ(payment->width(), 130);
    // Both pointers were fetched while the form was narrow. Using them here relies on the switch
    // rearranging the same widgets; rebuilding the fields would leave the pointers dangling.
    EXPECT_EQ(payment->mapTo(&form, QPoint(0, 0)).y(), payee->mapTo(&form, QPoint(0, 0)).y());
    EXPECT_EQ(child<QComboBox>(&form, "categoryBox")->width(), 260);
    // The width is taken from the date field's parent, so whatever shares that container counts
    // towards the 250.
    EXPECT_EQ(child<QLineEdit>(&form, "dateField")->parentWidget()->width(), 250);

    const TransactionFieldTexts expected{.date = "2024-03-05",
                                         .checknumber = "101",
                                         .payee = "Grocer",
                                         .payment = "12.34",
                                         .deposit = "5",
                                         .category = "Food",
                                         .comment = "changed"};
    EXPECT_EQ(form.fieldTexts(), expected);
    // Going back checks the other direction too: 699 must be narrow again, with the edited deposit
    // and memo still there.
    form.resize(699, 400);
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.isWide(); }));
    EXPECT_EQ(form.fieldTexts(), expected);
}

TEST_F(TransactionFormTest, DialogFollowsTheWindowWidth) {
    arrangeSuggestions();
    openWindow();
    window->resize(780, 800); // the window may keep a larger minimum width
    letEventsRun();
    // The form gets 85 percent of the window, rounded down: 780 gives 663. The real width is used
    // in case the window stayed larger than asked.
    const int narrowContent = window->width() * 85 / 100;
    // Holds for windows up to 823 wide, since 824 * 85 / 100 is already 700. Beyond that the
    // narrow checks below would be meaningless, so the test stops here.
    ASSERT_LT(narrowContent, 700);
    // Holds the coroutine behind the dialog. It is filled by openDialog and must be awaited after
    // the dialog closes, before the test ends.
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    auto* form = child<TransactionForm>(dialog(), "transactionForm");
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->width() == narrowContent; }));
    EXPECT_FALSE(form->isWide());

    type("dateField", "2024-03-05");
    type("checkNumberField", "12");
    type("payeeField", "Grocer");
    type("paymentField", "12.34");
    categoryBox()->setEditText(QStringLiteral("Food"));
    type("commentField", "weekly");
    const auto entered = form->fieldTexts();

    // Widening the window switches the open dialog to the wide arrangement.
    window->resize(1280, 800);
    // 85 percent of 1280 would be 1088, but the content width is capped at 1000.
    ASSERT_TRUE(QTest::qWaitFor([form] { return form->width() == 1000; }));
    EXPECT_TRUE(form->isWide());
    EXPECT_EQ(form->fieldTexts(), entered);
    EXPECT_TRUE(isSaveEnabled());
    // Everything fits: the content does not scroll.
    EXPECT_EQ(
        child<QScrollArea>(dialog(), "transactionContentScroller")->verticalScrollBar()->maximum(),
        0);

    window->resize(700, 800);
    // Only the arrangement is awaited, not an exact width, because the window may refuse to shrink
    // to 700.
    ASSERT_TRUE(QTest::qWaitFor([form] { return !form->isWide(); }));
    EXPECT_EQ(form->fieldTexts(), entered);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    awaitFlow(flow);
    // The cap again, without a window: 85 percent of 2000 would be 1700.
    EXPECT_EQ(TransactionDialog::contentWidthFor(2000), 1000);
}

TEST_F(TransactionFormTest, PayeeSuggestionsByTrimmedPrefixInListOrder) {
    arrangeSuggestions();
    openWindow();
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    auto* payee = suggestionField("payeeField");
    auto* list = payee->suggestionList();

    // Blanks trim down to an empty text, which must not count as a prefix of every payee.
    typeInto(payee, "   ");
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(isSaveEnabled());

    typeInto(payee, "  SHO");
    ASSERT_TRUE(list->isVisible());
    // Case is ignored in matching and in sorting: '-' comes before 'w', whereas a plain byte order
    // would put the capital S first. "Bookshop" is left out because it only contains the text.
    EXPECT_EQ(listedTexts(list), (std::vector<std::string>{"shop-rite", "Shopwell"}));
    EXPECT_EQ(list->currentIndex().row(), 0);
    // Narrowing the text narrows the list; a text nothing starts with closes it.
    QTest::keyClicks(payee, QStringLiteral("PW"));
    EXPECT_EQ(listedTexts(list), (std::vector<std::string>{"Shopwell"}));
    QTest::keyClicks(payee, QStringLiteral("x"));
    EXPECT_FALSE(list->isVisible());
    // Trimming applies to the comparison only; the field keeps the leading blanks as typed.
    EXPECT_EQ(payee->text().toStdString(), "  SHOPWx");
    QTest::keyClick(dialog(), Qt::Key_Escape);
    awaitFlow(flow);
}

// After a change the lists take a while to read again at a million rows: the dialog opens at once
// with the lists of the last read and takes the new ones when they come, keeping what was typed.
TEST_F(TransactionFormTest, ADialogOpensAtOnceAndTakesNewerEntriesWhenTheyAreRead) {
    arrangeSuggestions();
    openWindow();
    QCoro::Task<> flow;
    // This first dialog is opened and dismissed so that the lists have been read once before the
    // new row is added.
    ASSERT_NE(openDialog(flow), nullptr);
    QTest::keyClick(dialog(), Qt::Key_Escape);
    awaitFlow(flow);
    addRegisterRow({.id = "r5",
                    .accountId = "chk",
                    .date = today(),
                    .payee = "Shoe Store",
                    .category = "Shoes",
                    .amount = -100});

    StoreThreadGate gate; // the lists cannot be read again until it opens
    // The earlier task has been awaited, so the variable can take the new one. Only the dialog's
    // appearance is awaited here, as store work is held back by the gate.
    flow = window->registerController().showTransactionDialog();
    ASSERT_TRUE(QTest::qWaitFor([this] { return dialog() != nullptr; }));
    auto* payee = suggestionField("payeeField");
    typeInto(payee, "sho");
    EXPECT_EQ(listedTexts(payee->suggestionList()),
              (std::vector<std::string>{"shop-rite", "Shopwell"}));
    QComboBox* category = categoryBox();
    EXPECT_EQ(category->findText(QStringLiteral("Shoes")), -1);
    typeInto(category->lineEdit(), "Sh");
    // The cursor is put between the two letters, a place it would not hold by chance: refilling an
    // editable combo box can easily reset its text or move the cursor to the end.
    category->lineEdit()->setCursorPosition(1);

    gate.open();
    waitForStoreWork();
    EXPECT_EQ(listedTexts(payee->suggestionList()),
              (std::vector<std::string>{"Shoe Store", "shop-rite", "Shopwell"}))
        << "the open list shows the new entries";
    EXPECT_NE(category->findText(QStringLiteral("Shoes")), -1);
    // "Sh" must not be completed to the newly arrived "Shoes".
    EXPECT_EQ(category->currentText().toStdString(), "Sh");
    EXPECT_EQ(category->lineEdit()->cursorPosition(), 1);
    EXPECT_EQ(payee->text().toStdString(), "sho");
    QTest::keyClick(dialog(), Qt::Key_Escape);
    awaitFlow(flow);
}

TEST_F(TransactionFormTest, ChoosingAPayeeWithTheKeyboardEnablesSaveAndMovesOn) {
    arrangeSuggestions();
    openWindow();
    QCoro::Task<> flow;
    QDialog* shown = openDialog(flow);
    ASSERT_NE(shown, nullptr);
    // With the payment already entered, the payee is the one thing still keeping Save disabled.
    type("paymentField", "12.34");
    EXPECT_FALSE(isSaveEnabled());
    auto* payee = suggestionField("payeeField");
    typeInto(payee, "sho");
    auto* list = payee->suggestionList();
    ASSERT_TRUE(list->isVisible());

    // Keys reach the open list first, as they do from the keyboard.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex().row(), 1);
    EXPECT_EQ(payee->text().toStdString(), "sho"); // moving the highlight changes nothing
    // The highlight goes from row 1 to 0 and back to 1, so Return picks "Shopwell" and not the
    // first entry, "shop-rite".
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(payee->text().toStdString(), "Shopwell");
    EXPECT_TRUE(isSaveEnabled());
    // The dialog's focusWidget is asked, as it names the focused child even when the window system
    // has not made the dialog active.
    EXPECT_EQ(shown->focusWidget(), field("paymentField"));

    saveAndWait(flow);
    // A payment of 12.34 is stored as -1234. The arranged rows all have -100, so the query finds
    // just the saved one.
    EXPECT_EQ(queryText("SELECT payee FROM transactions WHERE amount = -1234"), "Shopwell");
}

TEST_F(TransactionFormTest, ClickingAMemoSuggestionChoosesIt) {
    arrangeSuggestions();
    openWindow();
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    auto* comment = suggestionField("commentField");
    // All four memos start with "note ", so the B after it is what narrows the list to one. The
    // leading blank is trimmed for matching, as with payees.
    typeInto(comment, " NOTE B");
    auto* list = comment->suggestionList();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(listedTexts(list), (std::vector<std::string>{"note Bookshop"}));
    const QRect entry = list->visualRect(list->model()->index(0, 0));
    // visualRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(comment->text().toStdString(), "note Bookshop");
    // The memo has no part in enabling Save.
    EXPECT_FALSE(isSaveEnabled());
    QTest::keyClick(dialog(), Qt::Key_Escape);
    awaitFlow(flow);
}

TEST_F(TransactionFormTest, CategoryBoxFiltersByContainedTextAndKeepsNewCategories) {
    arrangeSuggestions();
    openWindow();
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    QComboBox* box = categoryBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->lineEdit()->placeholderText().toStdString(), "Select or enter a category");
    std::vector<std::string> menu;
    for (int index = 0; index < box->count(); ++index) {
        menu.push_back(box->itemText(index).toStdString());
    }
    EXPECT_EQ(menu, (std::vector<std::string>{"Books", "Food", "Household"}));
    EXPECT_EQ(box->currentText().toStdString(), "");

    box->lineEdit()->setFocus();
    QTest::keyClicks(box->lineEdit(), QStringLiteral("OO"));
    auto* filtered = box->completer()->popup();
    ASSERT_TRUE(filtered->isVisible());
    EXPECT_EQ(listedTexts(filtered), (std::vector<std::string>{"Books", "Food"}));
    // Unlike the payee list, this popup starts with no row highlighted: the first Down reaches
    // "Books", the second "Food".
    QTest::keyClick(filtered, Qt::Key_Down);
    QTest::keyClick(filtered, Qt::Key_Down);
    QTest::keyClick(filtered, Qt::Key_Return);
    EXPECT_EQ(box->currentText().toStdString(), "Food");

    // A category nobody used before stays as typed, and is saved trimmed.
    box->lineEdit()->selectAll();
    // The old text is selected, so the first key replaces "Food" instead of adding to it.
    QTest::keyClicks(box->lineEdit(), QStringLiteral(" Garden  "));
    EXPECT_EQ(box->currentText().toStdString(), " Garden  ");
    type("payeeField", "Nursery");
    type("paymentField", "3");
    saveAndWait(flow);
    EXPECT_EQ(queryText("SELECT category FROM transactions WHERE payee = 'Nursery'"), "Garden");
}

TEST_F(TransactionFormTest, DayButtonsAndDatePicker) {
    arrangeSuggestions();
    openWindow();
    QCoro::Task<> flow;
    ASSERT_NE(openDialog(flow), nullptr);
    auto* previousDay = child<QToolButton>(dialog(), "previousDayButton");
    auto* nextDay = child<QToolButton>(dialog(), "nextDayButton");
    ASSERT_NE(previousDay, nullptr);
    EXPECT_EQ(previousDay->toolTip().toStdString(), "Previous day");
    EXPECT_EQ(nextDay->toolTip().toStdString(), "Next day");

    // Month and day are accepted without leading zeros, and the buttons write the padded form.
    // Stepping back from 1 March in a leap year also crosses a month end.
    type("dateField", "2024-3-1");
    QTest::mouseClick(previousDay, Qt::LeftButton);
    EXPECT_EQ(text("dateField"), "2024-02-29");
    QTest::mouseClick(nextDay, Qt::LeftButton);
    QTest::mouseClick(nextDay, Qt::LeftButton);
    EXPECT_EQ(text("dateField"), "2024-03-02");
    // A date that cannot be read counts from today.
    type("dateField", "soon");
    QTest::mouseClick(nextDay, Qt::LeftButton);
    // Adding a day to sys_days carries over month and year ends, which adding to the day field
    // alone would not.
    const auto tomorrow = std::chrono::sys_days(localToday()) + std::chrono::days(1);
    EXPECT_EQ(text("dateField"), formatIsoDate(std::chrono::year_month_day(tomorrow)));

    // The picker opens on the field's date, offers 1900-01-01 to 2100-01-01, and writes the
    // chosen day back.
    type("dateField", "2024-03-05");
    auto* chooseDate = child<QAction>(dialog(), "chooseDateAction");
    ASSERT_NE(chooseDate, nullptr);
    chooseDate->trigger();
    QDialog* picker = shownDialog("datePickerDialog");
    ASSERT_NE(picker, nullptr);
    auto* calendar = child<QCalendarWidget>(picker, "datePickerCalendar");
    EXPECT_EQ(calendar->selectedDate(), QDate(2024, 3, 5));
    EXPECT_EQ(calendar->minimumDate(), QDate(1900, 1, 1));
    EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
    calendar->setSelectedDate(QDate(2023, 12, 24));
    clickButton(picker, "OK");
    // The chosen day is waited for, since it need not have reached the field when the click
    // returns.
    ASSERT_TRUE(QTest::qWaitFor([this] { return text("dateField") == "2023-12-24"; }));

    // Closing it without a choice changes nothing.
    chooseDate->trigger();
    picker = shownDialog("datePickerDialog");
    ASSERT_NE(picker, nullptr);
    // Another day is selected first, so that Escape has a change to discard.
    child<QCalendarWidget>(picker, "datePickerCalendar")->setSelectedDate(QDate(2000, 1, 1));
    QTest::keyClick(picker, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shownDialog("datePickerDialog") == nullptr; }));
    // Pending events get a chance to run before the check, so a late write to the field would be
    // noticed.
    letEventsRun();
    EXPECT_EQ(text("dateField"), "2023-12-24");
    QTest::keyClick(dialog(), Qt::Key_Escape);
    awaitFlow(flow);
}

} // namespace
