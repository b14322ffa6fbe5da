// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/transaction_form.h"

#include "rules/calendar_date.h"
#include "rules/money_text.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/date_picker_dialog.h"
#include "ui/icons.h"
#include "ui/suggestion_field.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCompleter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// The property that marks a field a save could not read (tests and styles look for it).
constexpr const char* problemMark = "entryProblem";

// Cell widths of the wide arrangement. At its least width of 700 the fixed cells of the first row
// take 250 + 50 + 130 + 130 = 560 and the four gaps 48, which leaves 92 pixels for the payee. In
// the second row the notes get 700 - 260 - 12 = 428.
constexpr int dateGroupWidth = 250;
constexpr int checkNumberWidth = 50;
constexpr int amountWidth = 130;
constexpr int categoryWidth = 260;
constexpr int fieldSpacing = 12;
constexpr int visibleCategories = 10;
const QColor iconColor(0x54, 0x6E, 0x7A);

QString fromStd(const std::string& text) {
    return QString::fromStdString(text);
}

QToolButton* makeDayButton(QWidget* parent, IconShape shape, const QString& name,
                           const QString& objectName) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(makeIcon(shape, iconColor));
    button->setIconSize(QSize(18, 18));
    button->setToolTip(name);
    // The button shows only an icon, so the name is also given to screen readers.
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    // Tab goes from the date straight on to the check number.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

SuggestionField* makeSuggestionField(QWidget* parent, const QString& objectName,
                                     const QString& hint, const std::string& text,
                                     const std::vector<std::string>& suggestions) {
    auto* field = new SuggestionField(suggestions, parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(hint);
    // Setting the text from code does not emit textEdited, so a prefilled field does not open its
    // suggestion list.
    field->setText(fromStd(text));
    return field;
}

// The width a field keeps in the wide arrangement; none lets it take what its place gives.
void setCellWidth(QWidget* cell, std::optional<int> width) {
    if (width) {
        cell->setFixedWidth(*width);
    } else {
        // A fixed width sets both the minimum and the maximum, so both have to be released;
        // otherwise the cell would keep its wide size in the narrow column.
        cell->setMinimumWidth(0);
        cell->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace

// Builds every field once, with its cell, then connects them and picks a first arrangement. The
// order matters: the connections, the tab order and arrange() all use the field and cell pointers
// set before them.
TransactionForm::TransactionForm(const TransactionFieldTexts& texts,
                                 const TransactionSuggestions& suggestions,
                                 const MoneyFormat& money, QWidget* parent)
    : QWidget(parent)
    , paymentExample(toQString(formatAmount(1234, money)))
    , depositExample(toQString(formatAmount(10000, money))) {
    setObjectName(QStringLiteral("transactionForm"));

    // buildDateGroup also sets dateField and chooseDateAction, which the code below and both
    // arrangements rely on.
    dateCell = buildCell("dateLabel", QStringLiteral("Date"), buildDateGroup(texts.date));
    checkNumberField = buildNumberField("checkNumberField", texts.checknumber, Qt::ImhDigitsOnly);
    checkNumberField->setPlaceholderText(QStringLiteral("1234"));
    // The caption starts empty because its wording depends on the arrangement, which sets it
    // through checkNumberLabel. The cell holds just this one label, so findChild needs no name.
    checkNumberCell = buildCell("checkNumberLabel", QString(), checkNumberField);
    checkNumberLabel = checkNumberCell->findChild<QLabel*>();
    payeeField = buildPayeeAutocomplete(texts.payee, suggestions.payees);
    payeeCell = buildCell("payeeLabel", QStringLiteral("Payee"), payeeField);
    paymentField = buildNumberField("paymentField", texts.payment, Qt::ImhFormattedNumbersOnly);
    paymentCell = buildCell("paymentLabel", QStringLiteral("Payment"), paymentField);
    depositField = buildNumberField("depositField", texts.deposit, Qt::ImhFormattedNumbersOnly);
    depositCell = buildCell("depositLabel", QStringLiteral("Deposit"), depositField);
    categoryBox = buildCategoryDropdown(texts.category, suggestions.categories);
    categoryCell = buildCell("categoryLabel", QStringLiteral("Category"), categoryBox);
    commentField = buildCommentAutocomplete(texts.comment, suggestions.comments);
    commentCell = buildCell("commentLabel", QStringLiteral("Memo/Notes"), commentField);

    // Connected after the fields have received their first texts, so filling the form does not
    // announce a change. The payee's connection is made in its builder.
    connect(paymentField, &QLineEdit::textChanged, this, &TransactionForm::saveRelevantTextChanged);
    connect(depositField, &QLineEdit::textChanged, this, &TransactionForm::saveRelevantTextChanged);
    // These are the fields readField() can return, so the ones that can carry a problem mark.
    // Listening to textChanged rather than textEdited lets the day buttons and the date picker
    // clear the mark too.
    for (QLineEdit* field : {dateField, paymentField, depositField}) {
        connect(field, &QLineEdit::textChanged, field, [field] {
            if (field->property(problemMark).toBool()) {
                field->setProperty(problemMark, false);
                field->setStyleSheet(QString());
            }
        });
    }

    // Reading order, whichever arrangement is shown; Enter in a field moves on like Tab (a
    // suggestion list open under the field also takes the highlighted entry).
    const std::vector<QWidget*> order = {dateField,    checkNumberField, payeeField,  paymentField,
                                         depositField, categoryBox,      commentField};
    // Each call links one neighbouring pair, so the seven fields take six calls, starting with the
    // second field.
    for (std::size_t index = 1; index < order.size(); ++index) {
        setTabOrder(order[index - 1], order[index]);
    }
    // The category's Enter key arrives at the line edit inside the box, hence lineEdit(). The
    // casts give the list a single element type, which the loop needs.
    for (QLineEdit* field :
         {dateField, checkNumberField, static_cast<QLineEdit*>(payeeField), paymentField,
          depositField, categoryBox->lineEdit(), static_cast<QLineEdit*>(commentField)}) {
        connect(field, &QLineEdit::returnPressed, this, [this] { focusNextChild(); });
    }

    // Focus given to the form as a whole lands in the date, the first field in reading order.
    setFocusProxy(dateField);
    // The arrangement is still none here, so this call always builds a layout, and the form has
    // one from the start. A resize or arrangeForWidth() can switch it later.
    arrange(Arrangement::narrow);
}

// Returns the texts just as they stand in the fields, neither trimmed nor checked; the category is
// the box's text, whether picked or typed.
TransactionFieldTexts TransactionForm::fieldTexts() const {
    return {.date = dateField->text().toStdString(),
            .checknumber = checkNumberField->text().toStdString(),
            .payee = payeeField->text().toStdString(),
            .payment = paymentField->text().toStdString(),
            .deposit = depositField->text().toStdString(),
            .category = categoryBox->currentText().toStdString(),
            .comment = commentField->text().toStdString()};
}

// The limit itself counts as wide: 700 gives two rows, 699 one column.
void TransactionForm::arrangeForWidth(int width) {
    arrange(width >= wideMinimumWidth ? Arrangement::wide : Arrangement::narrow);
}

// Runs for every change of size, but arrange() returns at once unless the width has crossed the
// limit.
void TransactionForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeForWidth(event->size().width());
}

QWidget* TransactionForm::buildDateGroup(const std::string& date) {
    auto* group = new QWidget(this);
    dateField = new QLineEdit(fromStd(date), group);
    dateField->setObjectName(QStringLiteral("dateField"));
    chooseDateAction =
        dateField->addAction(makeIcon(IconShape::calendar, iconColor), QLineEdit::TrailingPosition);
    chooseDateAction->setObjectName(QStringLiteral("chooseDateAction"));
    auto* previousDay = makeDayButton(group, IconShape::subtract, QStringLiteral("Previous day"),
                                      QStringLiteral("previousDayButton"));
    auto* nextDay = makeDayButton(group, IconShape::add, QStringLiteral("Next day"),
                                  QStringLiteral("nextDayButton"));

    // The group is the control its caption is tied to, so focus sent to the group must reach the
    // text field inside.
    group->setFocusProxy(dateField);

    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    // The date field alone stretches; the two day buttons keep their own size beside it.
    row->addWidget(dateField, 1);
    row->addWidget(previousDay);
    row->addWidget(nextDay);

    connect(chooseDateAction, &QAction::triggered, this, [this] { chooseDate(); });
    connect(previousDay, &QToolButton::clicked, this, [this] { moveDate(-1); });
    connect(nextDay, &QToolButton::clicked, this, [this] { moveDate(1); });
    return group;
}

SuggestionField* TransactionForm::buildPayeeAutocomplete(const std::string& payee,
                                                         const std::vector<std::string>& payees) {
    auto* field = makeSuggestionField(this, QStringLiteral("payeeField"),
                                      QStringLiteral("Enter a payee"), payee, payees);
    // Of the two suggestion fields only the payee is connected to this signal; a change in the
    // notes is not announced.
    connect(field, &QLineEdit::textChanged, this, &TransactionForm::saveRelevantTextChanged);
    return field;
}

SuggestionField*
TransactionForm::buildCommentAutocomplete(const std::string& comment,
                                          const std::vector<std::string>& comments) {
    return makeSuggestionField(this, QStringLiteral("commentField"), QStringLiteral("Enter notes"),
                               comment, comments);
}

QComboBox* TransactionForm::buildCategoryDropdown(const std::string& category,
                                                  const std::vector<std::string>& categories) {
    auto* box = new QComboBox(this);
    box->setObjectName(QStringLiteral("categoryBox"));
    box->setEditable(true);
    // A typed category that is not in the list stays as typed and joins no list.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Keeps a long category name from widening the box, and with it the form; the width comes from
    // the cell instead.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMaxVisibleItems(visibleCategories);
    // The completer works on the box's own model, so refilling the box renews its suggestions as
    // well. It matches anywhere in an entry, ignoring case: typing "car" finds both "Car" and
    // "Healthcare".
    auto* completer = new QCompleter(box->model(), box);
    completer->setFilterMode(Qt::MatchContains);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(visibleCategories);
    box->setCompleter(completer);
    completer->popup()->setObjectName(QStringLiteral("categorySuggestionList"));
    box->lineEdit()->setPlaceholderText(QStringLiteral("Select or enter a category"));
    fillCategories(box, categories, fromStd(category));
    return box;
}

// Replaces the list and then restores the text. The category must be a copy taken before the call,
// as clear() also empties the box's line edit.
void TransactionForm::fillCategories(QComboBox* box, const std::vector<std::string>& categories,
                                     const QString& category) {
    box->clear();
    for (const auto& entry : categories) {
        box->addItem(fromStd(entry));
    }
    // Adding the first entry to an empty box selects it. Dropping the selection also clears the
    // text, so the wanted text has to be set after this, not before.
    box->setCurrentIndex(-1);
    box->setEditText(category);
}

// The payee and notes fields keep their text when their entries change. The category box does not,
// so its text and cursor position are read first and put back afterwards; otherwise the cursor
// would jump to the end while the user types in the middle.
void TransactionForm::setSuggestions(const TransactionSuggestions& suggestions) {
    payeeField->setSuggestions(suggestions.payees);
    commentField->setSuggestions(suggestions.comments);
    const int cursor = categoryBox->lineEdit()->cursorPosition();
    fillCategories(categoryBox, suggestions.categories, categoryBox->currentText());
    categoryBox->lineEdit()->setCursorPosition(cursor);
}

// The text goes in through the constructor, before a caller can connect to the field, and is shown
// as given.
QLineEdit* TransactionForm::buildNumberField(const char* objectName, const std::string& text,
                                             Qt::InputMethodHints hints) {
    auto* field = new QLineEdit(fromStd(text), this);
    field->setObjectName(QString::fromLatin1(objectName));
    // Asks for a numeric keyboard where there is one; what can be typed is not limited.
    field->setInputMethodHints(hints);
    return field;
}

// Stacks a caption over a control in one widget that the arrangements can move as a unit. Adding
// the control to the column makes the cell its parent, so from then on the cell owns it.
QWidget* TransactionForm::buildCell(const char* labelName, const QString& label, QWidget* control) {
    auto* cell = new QWidget(this);
    auto* caption = new QLabel(label, cell);
    caption->setObjectName(QString::fromLatin1(labelName));
    caption->setStyleSheet(QStringLiteral("color: #546E7A;"));
    caption->setBuddy(control);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(caption);
    column->addWidget(control);
    return cell;
}

// Does nothing when the wanted arrangement is already in place, which makes it cheap to call on
// every resize.
void TransactionForm::arrange(Arrangement wanted) {
    if (wanted == arrangement) {
        return;
    }
    // The fields stay; only the layout that places them is replaced.
    delete layout();
    // Set before the signal goes out, so that a receiver asking isWide() gets the new answer.
    arrangement = wanted;
    if (arrangement == Arrangement::wide) {
        buildWideTransactionForm();
    } else {
        buildNarrowTransactionForm();
    }
    // Applies the new layout now rather than at the next event, so a receiver of the signal that
    // measures the form finds its new size.
    layout()->activate();
    emit arrangementChanged();
}

// Sets widths, captions, hints and the tooltip, then places the cells in two rows. Whatever is set
// here must be reset in buildNarrowTransactionForm(), because both work on the same widgets and
// the form can switch back and forth.
void TransactionForm::buildWideTransactionForm() {
    setCellWidth(dateCell, dateGroupWidth);
    setCellWidth(checkNumberCell, checkNumberWidth);
    setCellWidth(paymentCell, amountWidth);
    setCellWidth(depositCell, amountWidth);
    setCellWidth(categoryCell, categoryWidth);
    // The short caption suits a cell only 50 pixels wide.
    checkNumberLabel->setText(QStringLiteral("Check"));
    dateField->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    chooseDateAction->setToolTip(QStringLiteral("Choose date"));
    paymentField->setPlaceholderText(paymentExample);
    depositField->setPlaceholderText(depositExample);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(fieldSpacing);
    auto* first = new QHBoxLayout();
    first->setSpacing(fieldSpacing);
    first->addWidget(dateCell, 0, Qt::AlignTop);
    first->addWidget(checkNumberCell, 0, Qt::AlignTop);
    // The payee has the row's only stretch, so it takes all the width the fixed cells leave; the
    // notes do the same in the second row.
    first->addWidget(payeeCell, 1, Qt::AlignTop);
    first->addWidget(paymentCell, 0, Qt::AlignTop);
    first->addWidget(depositCell, 0, Qt::AlignTop);
    auto* second = new QHBoxLayout();
    second->setSpacing(fieldSpacing);
    second->addWidget(categoryCell, 0, Qt::AlignTop);
    second->addWidget(commentCell, 1, Qt::AlignTop);
    layout->addLayout(first);
    layout->addLayout(second);
}

// Undoes what the wide arrangement set before placing the cells in a column. The payee and notes
// cells are missing from the loop because they never get a fixed width. The check number's hint is
// set once in the constructor and stays in both arrangements.
void TransactionForm::buildNarrowTransactionForm() {
    for (QWidget* cell : {dateCell, checkNumberCell, paymentCell, depositCell, categoryCell}) {
        setCellWidth(cell, std::nullopt);
    }
    checkNumberLabel->setText(QStringLiteral("Check Number"));
    dateField->setPlaceholderText(QString());
    chooseDateAction->setToolTip(QString());
    paymentField->setPlaceholderText(QString());
    depositField->setPlaceholderText(QString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(fieldSpacing);
    layout->addWidget(dateCell);
    layout->addWidget(checkNumberCell);
    layout->addWidget(payeeCell);
    auto* amounts = new QHBoxLayout();
    amounts->setSpacing(fieldSpacing);
    // Equal stretch lets the two amounts share one row evenly: in a form 412 pixels wide each gets
    // (412 - 12) / 2 = 200.
    amounts->addWidget(paymentCell, 1);
    amounts->addWidget(depositCell, 1);
    layout->addLayout(amounts);
    layout->addWidget(categoryCell);
    layout->addWidget(commentCell);
}

QLineEdit* TransactionForm::readField(ReadField field) const {
    switch (field) {
    case ReadField::date:
        return dateField;
    case ReadField::payment:
        return paymentField;
    case ReadField::deposit:
        return depositField;
    }
    // Reached only for a value outside the cases above; the date then stands in, so callers always
    // get a field.
    return dateField;
}

// The property is what the connection made in the constructor checks before it removes the border,
// so the two must be set together. Focusing and selecting do not change the text, so the mark
// stays until the user or the form edits it.
void TransactionForm::markProblemField(ReadField field) {
    QLineEdit* marked = readField(field);
    marked->setProperty(problemMark, true);
    marked->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid %1; border-radius: 4px; }")
                              .arg(toQColor(errorTextColor).name()));
    marked->setFocus(Qt::OtherFocusReason);
    marked->selectAll();
}

// Passes the text as typed, along with today's date, and puts the result back. If the text differs
// afterwards, textChanged fires and a problem mark on the date goes.
void TransactionForm::moveDate(int days) {
    const auto moved = changeTransactionDate(dateField->text().toStdString(), days, localToday());
    dateField->setText(fromStd(moved));
}

// Opens the picker on the date read from the field and suspends until it closes. The action's
// handler does not await the task, so the rest of the program keeps running meanwhile.
QCoro::Task<> TransactionForm::chooseDate() {
    // The form can be destroyed while the picker is open. This pointer then turns null, which is
    // why it is tested first after the wait, before any member is touched.
    QPointer<TransactionForm> self(this);
    ScopedDialog<DatePickerDialog> picker(new DatePickerDialog(
        this, readTransactionDate(dateField->text().toStdString(), localToday())));
    const int result = co_await openAndWait(picker.get());
    // The picker is a child of the form and can vanish too, so it is checked before it is read.
    // Cancelling leaves the typed date as it was.
    if (!self || !picker || result != QDialog::Accepted) {
        co_return;
    }
    dateField->setText(fromStd(formatIsoDate(picker->selectedDate())));
}
