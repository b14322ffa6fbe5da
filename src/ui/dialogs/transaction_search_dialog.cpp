// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/transaction_search_dialog.h"

#include "rules/calendar_date.h"
#include "rules/money_text.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/date_picker_dialog.h"
#include "ui/icons.h"
#include "ui/theme.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Builds the search form, turns its texts into criteria and records how the user closed it. The
// constructor lays out the dialog and calls addFields, which creates the inputs and fills them
// from the setup. A press on Search collects the raw texts, lets checkSearchForm judge them, and
// then either shows the error in place or closes with the criteria. The buttons close through
// closeWith, so the stored result, not the dialog code, tells them apart. The calendar buttons
// start chooseDate, a coroutine that checks its pointers again after waiting because the dialog
// may be gone by then.
constexpr int contentWidth = 720;
constexpr int fieldHeight = 30;
const QColor captionColor(0x54, 0x6E, 0x7A);

// Asks for the whole height of its content, so the dialog opens showing every field; it scrolls
// only when the screen is too small for that.
class FittingScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

    // The width is the content's plus room for a vertical scroll bar: with a 14 pixel bar the hint
    // is 734, so a bar that appears does not cover the fields. While no widget is set the height
    // is -1, which makes the hint an invalid size.
    QSize sizeHint() const override {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return {contentWidth + scrollBar, content.height()};
    }
};

// The fields' grid: two equal columns, filled row by row.
class FieldGrid {
public:
    // The layout belongs to the content widget, not to this object, so a FieldGrid can be a local
    // variable that goes away once the fields are placed. The content must not have a layout yet.
    explicit FieldGrid(QWidget* content)
        : content(content)
        , grid(new QGridLayout(content)) {
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(10);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    }

    // A labelled field in the next free place: the left or right half, or the full width.
    QLineEdit* addField(const QString& label, const QString& objectName, const QString& text,
                        const QString& hint = {}, bool fullWidth = false) {
        auto* block = new QWidget(content);
        auto* layout = new QVBoxLayout(block);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* caption = makeCaption(label, block);
        auto* field = new QLineEdit(text, block);
        field->setObjectName(objectName);
        // The hint is only a placeholder: a field showing it still reads as empty text.
        field->setPlaceholderText(hint);
        field->setMinimumHeight(fieldHeight);
        caption->setBuddy(field);
        layout->addWidget(caption);
        layout->addWidget(field);
        place(block, fullWidth);
        return field;
    }

    void addFullWidth(QWidget* widget) { place(widget, true); }

    void addHeading(const QString& text) {
        auto* heading = new QLabel(text, content);
        QFont font = heading->font();
        font.setWeight(QFont::DemiBold);
        heading->setFont(font);
        heading->setContentsMargins(0, 8, 0, 0);
        place(heading, true);
    }

    // Static and public because the cleared status block is built outside addField and needs the
    // same caption colour.
    static QLabel* makeCaption(const QString& text, QWidget* parent) {
        auto* caption = new QLabel(text, parent);
        QPalette colors = caption->palette();
        colors.setColor(QPalette::WindowText, captionColor);
        caption->setPalette(colors);
        return caption;
    }

private:
    // Puts the widget at the position held in row and column, then moves that position on. In this
    // form Payee lands at (0,0), Category at (0,1), Comment at (1,0) and Check number at (1,1);
    // the full-width transfer field takes row 2, and Date from starts at (3,0).
    void place(QWidget* widget, bool fullWidth) {
        // A full-width widget needs a row of its own. After a single field at (4,0) it would go to
        // (5,0), and the right half of row 4 would stay empty.
        if (fullWidth && column != 0) {
            ++row;
            column = 0;
        }
        grid->addWidget(widget, row, column, 1, fullWidth ? 2 : 1);
        if (fullWidth || column == 1) {
            ++row;
            column = 0;
        } else {
            column = 1;
        }
    }

    QWidget* content;
    QGridLayout* grid;
    int row = 0;
    int column = 0;
};

} // namespace

// The money format is set in the initialiser list because addFields writes the amount hints with
// it. addFields in turn has to run before the focus is set, since it creates payeeField.
TransactionSearchDialog::TransactionSearchDialog(QWidget* parent, const Setup& setup)
    : QDialog(parent)
    , money(setup.money)
    , scrollArea(new FittingScrollArea(this)) {
    setObjectName(QStringLiteral("transactionSearchDialog"));
    setWindowTitle(setup.title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    auto* heading = new QLabel(setup.title, this);
    heading->setObjectName(QStringLiteral("searchDialogTitle"));
    // Plain text keeps Qt from reading characters such as < in the title as markup.
    heading->setTextFormat(Qt::PlainText);
    makeHeading(heading);
    layout->addWidget(heading);

    auto* content = new QWidget(scrollArea);
    content->setFixedWidth(contentWidth);
    addFields(setup.texts, content);
    // The content is handed over only after addFields gave it a layout, as QScrollArea expects the
    // layout to exist by then. From here on the scroll area owns the content.
    scrollArea->setWidget(content);
    // Resizable lets the content fill the height of the view; its fixed width still holds it at
    // 720.
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scrollArea, 1);

    auto* buttons = new QHBoxLayout();
    // The buttons end where the fields end, beside the strip kept for the fields' scroll bar.
    buttons->setContentsMargins(
        0, 0, style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea), 0);
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Push buttons in a QDialog are auto-default, so without this Enter in a field could press
    // Cancel. Clear Search is kept out in the same way.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] {
        closeWith({TransactionSearchAction::cancel, std::nullopt});
    });
    if (setup.offersClearSearch) {
        auto* clear = new QPushButton(QStringLiteral("Clear Search"), this);
        clear->setObjectName(QStringLiteral("clearSearchButton"));
        clear->setAutoDefault(false);
        buttons->addWidget(clear);
        connect(clear, &QPushButton::clicked, this, [this] {
            closeWith({TransactionSearchAction::clear, std::nullopt});
        });
    }
    auto* search =
        new QPushButton(makeIcon(IconShape::search, Qt::white), QStringLiteral("Search"), this);
    search->setObjectName(QStringLiteral("searchButton"));
    makeEmphasised(search);
    buttons->addWidget(search);
    connect(search, &QPushButton::clicked, this, &TransactionSearchDialog::search);
    layout->addLayout(buttons);

    payeeField->setFocus();
}

// The order of the calls matters: it decides where each field sits in the grid and also the
// default tab order, which follows the creation of the widgets.
void TransactionSearchDialog::addFields(const SearchFormTexts& texts, QWidget* content) {
    FieldGrid grid(content);
    const auto text = [](const std::string& value) { return QString::fromStdString(value); };
    payeeField = grid.addField(QStringLiteral("Payee contains"), QStringLiteral("payeeField"),
                               text(texts.payee));
    categoryField = grid.addField(QStringLiteral("Category contains"),
                                  QStringLiteral("categoryField"), text(texts.category));
    commentField = grid.addField(QStringLiteral("Comment contains"), QStringLiteral("commentField"),
                                 text(texts.comment));
    checkNumberField = grid.addField(QStringLiteral("Check number contains"),
                                     QStringLiteral("checkNumberField"), text(texts.checkNumber));
    transferField = grid.addField(QStringLiteral("Transfer account contains"),
                                  QStringLiteral("transferField"), text(texts.transfer), {}, true);

    const QString dateHint = QStringLiteral("YYYY-MM-DD");
    dateFromField = grid.addField(QStringLiteral("Date from"), QStringLiteral("dateFromField"),
                                  text(texts.dateFrom), dateHint);
    dateToField = grid.addField(QStringLiteral("Date to"), QStringLiteral("dateToField"),
                                text(texts.dateTo), dateHint);

    // Zero written in the user's money format shows how an amount is to be typed.
    const QString amountHint = toQString(formatAmount(0, money));
    grid.addHeading(QStringLiteral("Payment range"));
    minPaymentField =
        grid.addField(QStringLiteral("Minimum payment"), QStringLiteral("minPaymentField"),
                      text(texts.minPayment), amountHint);
    maxPaymentField =
        grid.addField(QStringLiteral("Maximum payment"), QStringLiteral("maxPaymentField"),
                      text(texts.maxPayment), amountHint);
    grid.addHeading(QStringLiteral("Deposit range"));
    minDepositField =
        grid.addField(QStringLiteral("Minimum deposit"), QStringLiteral("minDepositField"),
                      text(texts.minDeposit), amountHint);
    maxDepositField =
        grid.addField(QStringLiteral("Maximum deposit"), QStringLiteral("maxDepositField"),
                      text(texts.maxDeposit), amountHint);
    // A numeric keyboard where the platform has one; what can be typed is not limited.
    for (auto* field : {minPaymentField, maxPaymentField, minDepositField, maxDepositField}) {
        field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    }

    const struct {
        QLineEdit* field;
        const char* tip;
        const char* objectName;
    } calendars[] = {
        {dateFromField, "Choose start date", "dateFromCalendarButton"},
        {dateToField, "Choose end date", "dateToCalendarButton"},
    };
    const QIcon calendarIcon = makeIcon(IconShape::calendar, captionColor);
    for (const auto& calendar : calendars) {
        QAction* button = calendar.field->addAction(calendarIcon, QLineEdit::TrailingPosition);
        button->setToolTip(QString::fromLatin1(calendar.tip));
        button->setObjectName(QString::fromLatin1(calendar.objectName));
        // The handler passes a QPointer by value, so chooseDate can notice when the field is gone.
        // Nobody awaits the returned task; the coroutine carries on by itself.
        connect(button, &QAction::triggered, this,
                [this, field = QPointer<QLineEdit>(calendar.field)] { chooseDate(field); });
    }

    auto* statusBlock = new QWidget(content);
    auto* statusLayout = new QVBoxLayout(statusBlock);
    statusLayout->setContentsMargins(0, 8, 0, 0);
    statusLayout->setSpacing(4);
    auto* statusCaption = FieldGrid::makeCaption(QStringLiteral("Cleared status"), statusBlock);
    clearedStatusChoice = new QComboBox(statusBlock);
    clearedStatusChoice->setObjectName(QStringLiteral("clearedStatusChoice"));
    clearedStatusChoice->setMinimumHeight(fieldHeight);
    for (const auto& choice : clearedStatusChoices) {
        clearedStatusChoice->addItem(toQString(choice.label), toQString(choice.value));
        // The item just added is the last one, so its index is the count minus one. When no value
        // matches, the box stays on its first item, which Qt selects when an item is added to an
        // empty box.
        if (choice.value == texts.clearedStatus) {
            clearedStatusChoice->setCurrentIndex(clearedStatusChoice->count() - 1);
        }
    }
    statusCaption->setBuddy(clearedStatusChoice);
    statusLayout->addWidget(statusCaption);
    statusLayout->addWidget(clearedStatusChoice);
    grid.addFullWidth(statusBlock);

    errorLabel = new QLabel(content);
    errorLabel->setObjectName(QStringLiteral("searchErrorLabel"));
    errorLabel->setTextFormat(Qt::PlainText);
    errorLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette errorColors = errorLabel->palette();
    errorColors.setColor(QPalette::WindowText, toQColor(errorTextColor));
    errorLabel->setPalette(errorColors);
    // A hidden widget's line takes no height in the grid, so the form shows no gap at its end
    // until showError reveals the label.
    errorLabel->hide();
    grid.addFullWidth(errorLabel);
}

// Reads the fields exactly as typed, without trimming or checking. For the cleared status it takes
// the item's data rather than its label, the same value that addFields compares when it preselects
// an item.
SearchFormTexts TransactionSearchDialog::typedTexts() const {
    const auto text = [](const QLineEdit* field) { return field->text().toStdString(); };
    return SearchFormTexts{
        .payee = text(payeeField),
        .category = text(categoryField),
        .comment = text(commentField),
        .checkNumber = text(checkNumberField),
        .transfer = text(transferField),
        .dateFrom = text(dateFromField),
        .dateTo = text(dateToField),
        .minPayment = text(minPaymentField),
        .maxPayment = text(maxPaymentField),
        .minDeposit = text(minDepositField),
        .maxDeposit = text(maxDepositField),
        .clearedStatus = clearedStatusChoice->currentData().toString().toStdString(),
    };
}

// Missing criteria mean that the check failed. The dialog then stays open with the typed texts
// untouched, so the user can correct them and press Search again.
void TransactionSearchDialog::search() {
    const auto check = checkSearchForm(typedTexts(), money);
    if (!check.criteria) {
        showError(toQString(check.error));
        return;
    }
    closeWith({TransactionSearchAction::apply, check.criteria});
}

void TransactionSearchDialog::showError(const QString& message) {
    errorLabel->setText(message);
    // Only the first error changes the height; a later one replaces the text in the line already
    // shown. isHidden looks at the label's own state, while isVisible would also depend on its
    // parents being shown.
    if (errorLabel->isHidden()) {
        errorLabel->show();
        // The dialog grows by the error line where the screen has room for it.
        scrollArea->updateGeometry();
        adjustSize();
    }
}

// The result is stored before accept, because accept emits the dialog's signals and a listener may
// read result() at once. Cancel and Clear Search also end as accepted, so QDialog::Accepted does
// not mean that a search was asked for.
void TransactionSearchDialog::closeWith(TransactionSearchDialogResult result) {
    closedWith = std::move(result);
    accept();
}

// The field is taken by value, so the coroutine keeps its own QPointer across the wait.
QCoro::Task<> TransactionSearchDialog::chooseDate(QPointer<QLineEdit> field) {
    if (!field) {
        co_return;
    }
    QPointer<TransactionSearchDialog> self(this);
    // The picker starts on the field's date when the field holds one, otherwise on today.
    const auto start = parseLooseIsoDate(field->text().toStdString()).value_or(localToday());
    ScopedDialog<DatePickerDialog> picker(new DatePickerDialog(this, start));
    const int result = co_await openAndWait(picker.get());
    // The event loop runs during the wait, so the dialog, the field or the picker may have been
    // destroyed. The check uses the local self, since members of a destroyed dialog must not be
    // touched. A picker that was not accepted leaves the field's text as it was.
    if (!self || !field || !picker || result != QDialog::Accepted) {
        co_return;
    }
    // Replaces the whole text, even one that could not be read as a date.
    field->setText(toQString(formatIsoDate(picker->selectedDate())));
}
