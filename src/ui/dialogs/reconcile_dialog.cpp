// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/reconcile_dialog.h"

#include "rules/calendar_date.h"
#include "rules/money_text.h"
#include "rules/reconcile.h"
#include "rules/reconcile_form.h"
#include "ui/dialog_flow.h"
#include "ui/dialogs/confirm_dialog.h"
#include "ui/dialogs/date_picker_dialog.h"
#include "ui/flow_launcher.h"
#include "ui/icons.h"
#include "ui/reconcile_rows_model.h"
#include "ui/theme.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Lets the user tick rows against a typed statement date and ending balance, then closes with a
// draft for later or a finished reconciliation. Edits in either field and changes of ticks all
// lead to showFigures(), which reads the form anew, passes a changed date to the rows model and
// enables the finishing buttons by the difference. The model holds the ticks. Both finishing paths
// go through finishResult(), which checks everything again, and closeWith(), which stores the
// result and accepts. The adjustment question and the date picker are coroutines that wait on a
// child dialog.
const QColor captionColor(0x54, 0x6E, 0x7A);
constexpr int fieldHeight = 30;
constexpr int fieldWidth = 180;

QLabel* makeLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// QLabel paints its text with the WindowText role. The palette is copied, changed in that role
// alone and set back, so the label's other colours stay as they were.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
}

// A money figure in the user's format and the register's colours; a dash while it cannot be
// worked out.
void showMoney(QLabel* label, std::optional<std::int64_t> cents, Argb color,
               const MoneyFormat& money) {
    label->setText(cents ? toQString(formatMoney(*cents, money)) : QStringLiteral("\u2014"));
    setTextColor(label, cents ? toQColor(color) : captionColor);
}

} // namespace

// cutOff is computed from the member lastStatement, so that member must be declared before it in
// the class: members initialise in declaration order, not in the order of this list. Only the
// unreconciled rows are moved out of setup; the draft stays intact and is read again further down
// to fill the fields.
ReconcileDialog::ReconcileDialog(QWidget* parent, Setup setup)
    : QDialog(parent)
    , formats(setup.formats)
    , lastStatement(setup.session.lastStatement)
    , reconciledTotal(setup.session.reconciledTotal)
    , cutOff(lastStatement ? std::optional(lastStatement->statementDate) : std::nullopt)
    , rowsModel(new ReconcileRowsModel(this, std::move(setup.session.unreconciledRows),
                                       setup.session.draft ? setup.session.draft->tickedIds
                                                           : std::vector<std::string>(),
                                       setup.formats)) {
    setObjectName(QStringLiteral("reconcileDialog"));
    const QString title = QStringLiteral("Reconcile ") + setup.accountName;
    setWindowTitle(title);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);
    auto* heading = makeLabel(title, QStringLiteral("reconcileTitle"), this);
    makeHeading(heading);
    layout->addWidget(heading);

    auto* opening =
        makeLabel(toQString(openingBalanceText(openingBalance(lastStatement), cutOff, formats)),
                  QStringLiteral("openingBalanceLabel"), this);
    setTextColor(opening, captionColor);
    layout->addWidget(opening);
    // The line is created only when there is a text to show, so without one it leaves no gap. It
    // is not refreshed later, since lastStatement and reconciledTotal do not change while the
    // dialog is open.
    if (const auto drift =
            reconciledDriftText(reconciledDrift(lastStatement, reconciledTotal), formats.money)) {
        auto* warning = makeLabel(toQString(*drift), QStringLiteral("reconciledDriftLabel"), this);
        warning->setWordWrap(true);
        setTextColor(warning, toQColor(errorTextColor));
        layout->addWidget(warning);
    }

    layout->addWidget(buildFields());
    errorLabel = makeLabel({}, QStringLiteral("reconcileErrorLabel"), this);
    setTextColor(errorLabel, toQColor(errorTextColor));
    // Its line stays while empty, so that the rows do not jump as the entries are typed.
    errorLabel->setMinimumHeight(errorLabel->fontMetrics().height());
    layout->addWidget(errorLabel);

    auto* listCaption = makeLabel(
        QStringLiteral("&Uncleared rows up to the statement date (Space ticks the chosen row)"),
        QStringLiteral("reconcileRowsCaption"), this);
    listCaption->setTextFormat(Qt::AutoText);
    setTextColor(listCaption, captionColor);
    auto* tickAll = new QPushButton(QStringLiteral("&Tick all up to the date"), this);
    tickAll->setObjectName(QStringLiteral("reconcileTickAllButton"));
    tickAll->setToolTip(QStringLiteral("Tick every row listed: those up to the statement date"));
    tickAll->setAutoDefault(false);
    auto* listHeading = new QHBoxLayout();
    listHeading->addWidget(listCaption, 1);
    listHeading->addWidget(tickAll);
    layout->addLayout(listHeading);
    rowsTable = new QTableView(this);
    rowsTable->setObjectName(QStringLiteral("reconcileRowsTable"));
    rowsTable->setModel(rowsModel);
    rowsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    rowsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    rowsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the buttons; the arrows move inside it.
    rowsTable->setTabKeyNavigation(false);
    rowsTable->verticalHeader()->hide();
    rowsTable->verticalHeader()->setDefaultSectionSize(28);
    // The model is already set, so the sections addressed below exist. This call covers all
    // columns and must come before the loop, or it would undo the stretching of payee and memo,
    // which share the width the other columns leave.
    rowsTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (const auto stretched : {ReconcileRowsModel::payee, ReconcileRowsModel::memo}) {
        rowsTable->horizontalHeader()->setSectionResizeMode(stretched, QHeaderView::Stretch);
    }
    rowsTable->setColumnWidth(ReconcileRowsModel::tick, 36);
    rowsTable->setColumnWidth(ReconcileRowsModel::date, 100);
    rowsTable->setColumnWidth(ReconcileRowsModel::check, 70);
    rowsTable->setColumnWidth(ReconcileRowsModel::payment, 110);
    rowsTable->setColumnWidth(ReconcileRowsModel::deposit, 110);
    rowsTable->setMinimumSize(640, 200);
    // Lets eventFilter() see key presses before the table does, since the table has its own
    // handling of Space.
    rowsTable->installEventFilter(this);
    listCaption->setBuddy(rowsTable);
    layout->addWidget(rowsTable, 1);

    layout->addWidget(buildFigures());
    buildButtons(layout);
    // After the list it ticks, before the buttons.
    setTabOrder(rowsTable, tickAll);
    connect(tickAll, &QPushButton::clicked, rowsModel, &ReconcileRowsModel::tickAllListed);
    // The list takes the height the window has: a statement has many rows.
    if (parent) {
        // Takes nine tenths of the parent's height but no less than the size hint. With a hint of
        // 600, a parent 1000 high gives 900, and a parent 500 high gives 600 because 450 would be
        // too little.
        resize(sizeHint().width(), std::max(sizeHint().height(), parent->height() * 9 / 10));
    }

    // The fields are filled before their signals are connected, so showFigures() first runs once,
    // below, with both entries in place. A draft's entries come back as the text that was typed;
    // without a draft the date is today's and the balance is empty.
    statementDateField->setText(QString::fromStdString(
        setup.session.draft ? setup.session.draft->statementDate : setup.today));
    endingBalanceField->setText(setup.session.draft
                                    ? QString::fromStdString(setup.session.draft->endingBalance)
                                    : QString());
    connect(statementDateField, &QLineEdit::textChanged, this, &ReconcileDialog::showFigures);
    connect(endingBalanceField, &QLineEdit::textChanged, this, &ReconcileDialog::showFigures);
    connect(rowsModel, &ReconcileRowsModel::ticksChanged, this, &ReconcileDialog::showFigures);
    showFigures();
    statementDateField->setFocus();
    statementDateField->selectAll();
}

// Each table entry holds the address of the member that is to receive its line edit, so one loop
// builds both columns and sets both members. The members point to nothing usable until the loop
// has run, which is why the balance hint and the calendar action come after it.
QWidget* ReconcileDialog::buildFields() {
    auto* fields = new QWidget(this);
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 6, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    const struct {
        const char* caption;
        const char* objectName;
        const char* hint;
        QLineEdit** field;
    } entries[] = {
        {"Statement &date", "statementDateField", "YYYY-MM-DD", &statementDateField},
        // Its hint is an amount in the user's format, set below.
        {"&Ending balance", "endingBalanceField", "", &endingBalanceField},
    };
    int column = 0;
    for (const auto& entry : entries) {
        auto* caption = new QLabel(QString::fromLatin1(entry.caption), fields);
        setTextColor(caption, captionColor);
        auto* field = new QLineEdit(fields);
        field->setObjectName(QString::fromLatin1(entry.objectName));
        field->setPlaceholderText(QString::fromLatin1(entry.hint));
        field->setMinimumHeight(fieldHeight);
        field->setFixedWidth(fieldWidth);
        caption->setBuddy(field);
        grid->addWidget(caption, 0, column);
        grid->addWidget(field, 1, column);
        *entry.field = field;
        ++column;
    }
    // column is 2 here, one past the last field. Stretching that empty column takes up the spare
    // width and keeps the two fixed-width fields together.
    grid->setColumnStretch(column, 1);
    endingBalanceField->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    endingBalanceField->setPlaceholderText(toQString(formatAmount(0, formats.money)));

    QAction* calendar = statementDateField->addAction(makeIcon(IconShape::calendar, captionColor),
                                                      QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Choose the statement date"));
    calendar->setObjectName(QStringLiteral("statementDateCalendarButton"));
    connect(calendar, &QAction::triggered, this,
            [this] { launchFlow(chooseStatementDate(), "statement date"); });
    return fields;
}

// The value labels are created empty and their members set through the table of addresses.
// showFigures() writes to all three, so this has to run before its first call.
QWidget* ReconcileDialog::buildFigures() {
    auto* figures = new QWidget(this);
    auto* row = new QHBoxLayout(figures);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(8);
    const struct {
        const char* caption;
        const char* objectName;
        QLabel** value;
    } entries[] = {
        {"Cleared balance:", "clearedBalanceLabel", &clearedBalanceLabel},
        {"Statement balance:", "statementBalanceLabel", &statementBalanceLabel},
        {"Difference:", "differenceLabel", &differenceLabel},
    };
    for (const auto& entry : entries) {
        auto* caption = new QLabel(QString::fromLatin1(entry.caption), figures);
        setTextColor(caption, captionColor);
        auto* value = makeLabel({}, QString::fromLatin1(entry.objectName), figures);
        QFont font = value->font();
        font.setWeight(QFont::DemiBold);
        value->setFont(font);
        row->addWidget(caption);
        row->addWidget(value);
        row->addSpacing(16);
        *entry.value = value;
    }
    row->addStretch();
    return figures;
}

// Cancel rejects without storing a result, and Later stores only a draft. The other two pass
// through finishResult(): Finish gives it no adjustment, while Adjust asks first and then gives it
// the confirmed difference.
void ReconcileDialog::buildButtons(QVBoxLayout* layout) {
    auto* row = new QHBoxLayout();
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("reconcileCancelButton"));
    laterButton = new QPushButton(QStringLiteral("&Later"), this);
    laterButton->setObjectName(QStringLiteral("reconcileLaterButton"));
    laterButton->setToolTip(QStringLiteral("Keep the ticks for the next time, writing nothing"));
    adjustButton = new QPushButton(QStringLiteral("&Adjust and Finish..."), this);
    adjustButton->setObjectName(QStringLiteral("reconcileAdjustButton"));
    // The limit is formatted from smallReconcileDifference, so the tooltip follows when the
    // constant changes.
    adjustButton->setToolTip(
        toQString("Add a row that closes the difference, then finish. Offered once a row is "
                  "ticked, or at once for a difference of at most " +
                  formatMoney(smallReconcileDifference, formats.money)));
    finishButton = new QPushButton(QStringLiteral("&Finish"), this);
    finishButton->setObjectName(QStringLiteral("reconcileFinishButton"));
    // With auto-default off, these three do not take over Enter when they get the focus. Finish is
    // handled apart, as the emphasised button at the end of the row.
    for (auto* button : {cancel, laterButton, adjustButton}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    makeEmphasised(finishButton);
    row->addWidget(finishButton);
    layout->addLayout(row);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(laterButton, &QPushButton::clicked, this, [this] {
        // The form is not checked on this path, so a half-typed date or balance is kept too. The
        // fields that belong to finishing get empty values; the draft carries what was entered.
        closeWith(ReconcileDialogResult{.action = ReconcileAction::later,
                                        .draft = typedDraft(),
                                        .statementDate = {},
                                        .endingBalance = 0,
                                        .tickedIds = {},
                                        .adjustment = std::nullopt});
    });
    connect(adjustButton, &QPushButton::clicked, this,
            [this] { launchFlow(confirmAdjustment(), "reconcile adjustment"); });
    connect(finishButton, &QPushButton::clicked, this,
            [this] { closeWith(finishResult(std::nullopt)); });
}

// Keeps both entries as raw text, so that a reopened dialog can show them even where they cannot
// be read. It copies the model's whole set of ticks, whereas finishResult() also passes them
// through tickedListedIds with the rows and the date.
ReconcileDraft ReconcileDialog::typedDraft() const {
    const auto& ticked = rowsModel->tickedIds();
    return {.statementDate = statementDateField->text().toStdString(),
            .endingBalance = endingBalanceField->text().toStdString(),
            .tickedIds = std::vector<std::string>(ticked.begin(), ticked.end())};
}

// The one place where the two entries are interpreted. Callers read the form afresh each time
// instead of keeping a parsed copy that could fall behind the fields. cutOff is the last
// statement's date, or empty when there is no last statement.
ReconcileFormCheck ReconcileDialog::readForm() const {
    return checkReconcileForm({.statementDate = statementDateField->text().toStdString(),
                               .endingBalance = endingBalanceField->text().toStdString()},
                              cutOff, formats.money);
}

// Combines the fixed figures of the last statement with the model's present rows and ticks. The
// result is a snapshot: after a tick or an edit it has to be worked out again.
ReconcileFigures ReconcileDialog::figuresFor(const std::string& statementDate,
                                             std::int64_t statementBalance) const {
    return reconcileFigures(lastStatement, reconciledTotal, statementDate, statementBalance,
                            rowsModel->rows(), rowsModel->tickedIds());
}

// A figure that cannot be worked out stays empty and is shown as a dash. With a readable balance
// but no date, for instance, the statement balance appears while the cleared balance and the
// difference are dashes.
void ReconcileDialog::showFigures() {
    const auto check = readForm();
    errorLabel->setText(toQString(check.error));
    // Each keystroke in the date field comes here; the list changes only with the date read.
    if (check.statementDate != listedDate) {
        // Stored before the model is told: should the model emit ticksChanged during the call, the
        // nested showFigures() finds the dates equal and does not call the model again.
        listedDate = check.statementDate;
        rowsModel->setStatementDate(listedDate);
    }

    std::optional<std::int64_t> cleared;
    std::optional<std::int64_t> difference;
    if (check.statementDate) {
        // The cleared balance needs only the date; the difference needs the balance as well.
        const auto figures = figuresFor(*check.statementDate, check.endingBalance.value_or(0));
        cleared = figures.clearedBalance;
        if (check.endingBalance) {
            difference = figures.difference;
        }
    }
    showMoney(clearedBalanceLabel, cleared, balanceColor(cleared.value_or(0)), formats.money);
    showMoney(statementBalanceLabel, check.endingBalance,
              balanceColor(check.endingBalance.value_or(0)), formats.money);
    showMoney(differenceLabel, difference, difference == 0 ? depositTextColor : paymentTextColor,
              formats.money);
    // An empty optional does not compare equal to 0, so Finish is disabled while the difference is
    // unknown as well as while it is not zero.
    finishButton->setEnabled(difference == 0);
    adjustButton->setEnabled(offersAdjustment(difference, rowsModel->anyListedTicked()));
}

// Gives a result only if the form is complete and the present difference equals the adjustment,
// where no adjustment counts as 0. With a difference of 250 cents, Finish compares 250 with 0 and
// gets nothing, while a confirmed adjustment of 250 is accepted. The check does not rely on the
// state of the buttons, because the adjustment path comes back here after a wait.
std::optional<ReconcileDialogResult>
ReconcileDialog::finishResult(std::optional<std::int64_t> adjustment) const {
    const auto check = readForm();
    // This check must come first: the date and the balance are optionals, and both are
    // dereferenced below.
    if (!check.isComplete()) {
        return std::nullopt;
    }
    const auto& rows = rowsModel->rows();
    const auto& ticked = rowsModel->tickedIds();
    const auto figures = figuresFor(*check.statementDate, *check.endingBalance);
    if (figures.difference != adjustment.value_or(0)) {
        return std::nullopt;
    }
    return ReconcileDialogResult{.action = ReconcileAction::finish,
                                 .draft = typedDraft(),
                                 .statementDate = *check.statementDate,
                                 .endingBalance = *check.endingBalance,
                                 .tickedIds = tickedListedIds(rows, *check.statementDate, ticked),
                                 .adjustment = adjustment};
}

// An empty result is dropped and the dialog stays open, so callers can pass on what finishResult()
// returns without testing it. The result is stored before accept(), because accepting emits the
// signals on which an opener may go on to read it.
void ReconcileDialog::closeWith(std::optional<ReconcileDialogResult> result) {
    if (result) {
        closedWith = std::move(result);
        accept();
    }
}

// Works out the difference before the question opens, so the amount the user reads is the same one
// that is later handed to finishResult().
QCoro::Task<> ReconcileDialog::confirmAdjustment() {
    const auto check = readForm();
    if (!check.isComplete()) {
        co_return;
    }
    const std::int64_t difference =
        figuresFor(*check.statementDate, *check.endingBalance).difference;
    // The dialog can be destroyed while the coroutine is suspended. The QPointer then becomes
    // null, and it is tested before a member is touched again.
    QPointer<ReconcileDialog> self(this);
    ScopedDialog<ConfirmDialog> confirm(new ConfirmDialog(
        this,
        {.title = QStringLiteral("Add Reconciliation Adjustment?"),
         .message = toQString(adjustmentQuestionText(difference, *check.statementDate, formats)),
         .confirmText = QStringLiteral("Add Adjustment"),
         .emphasiseConfirm = true}));
    confirm->setObjectName(QStringLiteral("reconcileAdjustmentDialog"));
    const int answer = co_await openAndWait(confirm.get());
    // Cancelled, the view stays open with its ticks.
    if (self && answer == QDialog::Accepted) {
        // finishResult() computes the difference anew. If it no longer matches the amount that was
        // confirmed, it returns nothing and the dialog stays open.
        closeWith(finishResult(difference));
    }
}

QCoro::Task<> ReconcileDialog::chooseStatementDate() {
    QPointer<ReconcileDialog> self(this);
    // The picker opens at the date in the field if that can be read, otherwise at today, so an
    // empty or half-typed entry does not prevent choosing.
    const auto start =
        parseLooseIsoDate(statementDateField->text().toStdString()).value_or(localToday());
    ScopedDialog<DatePickerDialog> picker(new DatePickerDialog(this, start));
    const int result = co_await openAndWait(picker.get());
    // The picker is tested along with the dialog, because its selected date is read after the wait
    // and it is a child of this dialog.
    if (self && picker && result == QDialog::Accepted) {
        // Setting a different text emits textChanged, so the list and the figures follow through
        // showFigures() just as they do for typing.
        statementDateField->setText(toQString(formatIsoDate(picker->selectedDate())));
    }
}

bool ReconcileDialog::eventFilter(QObject* watched, QEvent* event) {
    // Space ticks the chosen row whichever of its cells has the focus.
    if (watched == rowsTable && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        // The row comes from the current cell, so the column does not matter. With no current cell
        // the row passed is -1.
        rowsModel->toggle(rowsTable->currentIndex().row());
        // Ends the handling here, so the table does not act on the same key press as well. Other
        // events go on to QDialog.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
