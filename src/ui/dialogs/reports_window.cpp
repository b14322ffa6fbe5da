// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/reports_window.h"

#include "rules/report_tables.h"
#include "ui/date_fields.h"
#include "ui/dialog_flow.h"
#include "ui/flow_launcher.h"
#include "ui/icons.h"
#include "ui/report_charts.h"
#include "ui/report_view.h"
#include "ui/save_folder.h"
#include "ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtCharts/QChartView>

namespace {

// Lets the user choose an account, a period, a grain and a report tab, asks for the matching
// figures by signal, and draws them once they are handed back. The widgets hold the choices, and
// request() reads them into one value. That value goes out with reportRequested and comes back
// with the figures or the failure, where it is compared with the present choices so that late
// answers are dropped. Code that sets the period, dates or grain itself blocks their signals
// first, since their handlers would otherwise send requests of their own. The shown report can be
// copied as text or saved as a picture.
const QColor buttonIconColor(0x45, 0x5A, 0x64);
// The first date a date field offers stands for an open end of the period.
const QDate openEnd(1900, 1, 1);

// A missing bound becomes openEnd, which the date fields show as "Any date"; fromQDate turns it
// back into none, so an open end survives the trip through a field.
QDate toQDate(const std::optional<std::string>& isoDate) {
    return isoDate ? QDate::fromString(QString::fromStdString(*isoDate), Qt::ISODate) : openEnd;
}

std::optional<std::string> fromQDate(const QDate& date) {
    // The fields cannot go below openEnd, so in practice this catches the date equal to it:
    // 1900-01-01 gives none, 1900-01-02 is the earliest real bound. An invalid date counts as open
    // too.
    if (!date.isValid() || date <= openEnd) {
        return std::nullopt;
    }
    return date.toString(Qt::ISODate).toStdString();
}

QDateEdit* makeDateField(QWidget* parent, const QString& objectName, DateStyle style) {
    auto* field = new QDateEdit(parent);
    field->setObjectName(objectName);
    field->setCalendarPopup(true);
    field->setDisplayFormat(dateEditPattern(style));
    // QDateEdit shows the special text only while the date equals the minimum, so the minimum has
    // to be the same openEnd that fromQDate reads as no bound.
    field->setMinimumDate(openEnd);
    field->setSpecialValueText(QStringLiteral("Any date"));
    return field;
}

QLabel* makeFieldLabel(QWidget* parent, const QString& text, QWidget* field) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

QString objectNameOf(ReportKind kind) {
    switch (kind) {
    case ReportKind::balance:
        return QStringLiteral("balance");
    case ReportKind::spending:
        return QStringLiteral("spending");
    case ReportKind::income:
        return QStringLiteral("income");
    case ReportKind::payees:
        // Leaves the switch for the return below it, so the function returns a name on every path
        // without a default label that would hide a newly added kind from compiler warnings.
        break;
    }
    return QStringLiteral("payees");
}

// Makes the chart and the table of figures of the request's kind.
void showIn(ReportView& view, const ReportRequest& request, const ReportFigures& figures,
            std::string title, const DisplayFormats& formats) {
    // The type held in the variant picks the chart, not the request's kind. Spending and income
    // share CategoryBreakdown, so only there is the kind needed, to name the amounts "Spent" or
    // "Received".
    if (const auto* series = std::get_if<BalanceSeries>(&figures)) {
        view.showReport(makeBalanceChart(*series, request.scope.grain, formats),
                        balanceTable(*series, formats), std::move(title));
    } else if (const auto* breakdown = std::get_if<CategoryBreakdown>(&figures)) {
        view.showReport(makeCategoryChart(*breakdown,
                                          request.kind == ReportKind::spending
                                              ? QStringLiteral("Spent")
                                              : QStringLiteral("Received"),
                                          formats),
                        categoryTable(*breakdown, formats), std::move(title));
    } else if (const auto* payees = std::get_if<std::vector<PayeeTotal>>(&figures)) {
        view.showReport(makePayeeChart(*payees, formats.money), payeeTable(*payees, formats.money),
                        std::move(title));
    }
}

// The chart with its title above it, for a picture that says what it shows without the window
// around it; the title is also the picture's own title, which viewers and file managers show.
QImage titledChartImage(const QPixmap& chart, const QString& title) {
    QFont font;
    // The title grows with the picture but stays readable on a small one: a chart 600 pixels high
    // gets 20 pixel letters, while one of 300 would get 10 and is raised to 14.
    font.setPixelSize(std::max(14, chart.height() / 30));
    font.setBold(true);
    const int band = QFontMetrics(font).height() * 2;
    // A new QImage holds undefined pixels, so it is filled before anything is painted. The band
    // for the title is added to the height, which leaves the chart uncovered.
    QImage image(chart.width(), chart.height() + band, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, chart.width(), band), Qt::AlignCenter, title);
    painter.drawPixmap(0, band, chart);
    // The painter has to let go of the image before the image is changed by setText and returned.
    painter.end();
    image.setText(QStringLiteral("Title"), title);
    return image;
}

} // namespace

// Builds the widgets, sets the opening choices and only then connects the signals, so construction
// sends no request. The window says "Reading..." until fitToRows, or a change by the user, asks
// for the first figures.
ReportsWindow::ReportsWindow(QWidget* parent, Setup setup)
    : QDialog(parent)
    , today(setup.today)
    , formats(setup.formats) {
    setObjectName(QStringLiteral("reportsWindow"));
    setWindowTitle(QStringLiteral("Reports"));
    setSizeGripEnabled(true);
    if (parent) {
        resize(parent->window()->size() * 9 / 10);
    }

    accountBox = new QComboBox(this);
    accountBox->setObjectName(QStringLiteral("reportAccountBox"));
    accountBox->addItem(QStringLiteral("All accounts"));
    for (const auto& account : setup.accounts) {
        // The account's id travels as the entry's data. "All accounts" above has none, which
        // request() reads as an empty text and turns into no account id. If no id matches the
        // selected one, "All accounts" stays chosen.
        accountBox->addItem(toQString(account.name), QString::fromStdString(account.id));
        if (account.id == setup.selectedAccountId) {
            accountBox->setCurrentIndex(accountBox->count() - 1);
        }
    }
    periodBox = new QComboBox(this);
    periodBox->setObjectName(QStringLiteral("reportPeriodBox"));
    for (const PeriodPreset preset : periodPresets) {
        periodBox->addItem(toQString(periodPresetName(preset)), static_cast<int>(preset));
    }
    fromDate = makeDateField(this, QStringLiteral("reportFromDate"), formats.dates);
    toDate = makeDateField(this, QStringLiteral("reportToDate"), formats.dates);
    grainBox = new QComboBox(this);
    grainBox->setObjectName(QStringLiteral("reportGrainBox"));
    grainBox->addItem(QStringLiteral("By day"), static_cast<int>(ReportGrain::day));
    grainBox->addItem(QStringLiteral("By week"), static_cast<int>(ReportGrain::week));
    grainBox->addItem(QStringLiteral("By month"), static_cast<int>(ReportGrain::month));
    grainBox->addItem(QStringLiteral("By year"), static_cast<int>(ReportGrain::year));

    auto* choices = new QHBoxLayout();
    choices->addWidget(makeFieldLabel(this, QStringLiteral("&Account:"), accountBox));
    choices->addWidget(accountBox);
    choices->addSpacing(12);
    choices->addWidget(makeFieldLabel(this, QStringLiteral("&Period:"), periodBox));
    choices->addWidget(periodBox);
    choices->addWidget(makeFieldLabel(this, QStringLiteral("&From:"), fromDate));
    choices->addWidget(fromDate);
    choices->addWidget(makeFieldLabel(this, QStringLiteral("&To:"), toDate));
    choices->addWidget(toDate);
    choices->addSpacing(12);
    choices->addWidget(grainBox);
    choices->addStretch();

    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("reportTabs"));
    // Tabs and views follow the order of reportKinds. request() finds the kind by tab index, while
    // showFigures and shownView use the kind's number as the index into views, so reportKinds must
    // list the kinds in the order of their enum values.
    for (std::size_t index = 0; index < views.size(); ++index) {
        views[index] = new ReportView(tabs, objectNameOf(reportKinds[index]));
        tabs->addTab(views[index], toQString(reportName(reportKinds[index])));
    }

    statusLabel = new QLabel(this);
    statusLabel->setObjectName(QStringLiteral("reportStatusLabel"));
    // The status can hold file names and error texts, which the label would otherwise be free to
    // read as rich text.
    statusLabel->setTextFormat(Qt::PlainText);
    auto* copyButton = new QPushButton(makeIcon(IconShape::copy, buttonIconColor),
                                       QStringLiteral("&Copy as Text"), this);
    copyButton->setObjectName(QStringLiteral("copyReportButton"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one.
    copyButton->setAutoDefault(false);
    auto* saveButton = new QPushButton(QStringLiteral("&Save as PNG..."), this);
    saveButton->setObjectName(QStringLiteral("saveReportImageButton"));
    saveButton->setAutoDefault(false);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeReportsButton"));
    makeEmphasised(closeButton);
    auto* buttons = new QHBoxLayout();
    buttons->addWidget(statusLabel, 1);
    buttons->addWidget(copyButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choices);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    // Nothing is connected yet, so presetChosen has to be called by hand to fill the dates and the
    // grain.
    periodBox->setCurrentIndex(periodBox->findData(static_cast<int>(PeriodPreset::last12Months)));
    presetChosen();
    setStatus(QStringLiteral("Reading..."));
    // Taken after all choices are set: fitToRows compares against it to find out whether the user
    // has changed something since.
    openingRequest = request();

    connect(tabs, &QTabWidget::currentChanged, this, [this] {
        // The payees chart and table take no grain, so the box is disabled on that tab. Its value
        // still goes into the request.
        grainBox->setEnabled(request().kind != ReportKind::payees);
        requestReport();
    });
    connect(accountBox, &QComboBox::currentIndexChanged, this, &ReportsWindow::requestReport);
    connect(grainBox, &QComboBox::currentIndexChanged, this, &ReportsWindow::requestReport);
    // currentIndexChanged also fires when code sets the index, which is why fitToRows and
    // datesEdited block the box while they do so.
    connect(periodBox, &QComboBox::currentIndexChanged, this, [this] {
        presetChosen();
        requestReport();
    });
    connect(fromDate, &QDateEdit::dateChanged, this, &ReportsWindow::datesEdited);
    connect(toDate, &QDateEdit::dateChanged, this, &ReportsWindow::datesEdited);
    connect(copyButton, &QPushButton::clicked, this, &ReportsWindow::copyReport);
    connect(saveButton, &QPushButton::clicked, this,
            [this] { launchFlow(saveChartImage(), "save chart image"); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
}

ReportRequest ReportsWindow::request() const {
    const QString accountId = accountBox->currentData().toString();
    // currentIndex() is -1 when a tab widget has no current tab; the first report stands in, so
    // the array is not indexed out of range.
    return {.kind = reportKinds[static_cast<std::size_t>(std::max(tabs->currentIndex(), 0))],
            .scope = {.accountId = accountId.isEmpty() ? std::nullopt
                                                       : std::optional(accountId.toStdString()),
                      .period = {fromQDate(fromDate->date()), fromQDate(toDate->date())},
                      .grain = static_cast<ReportGrain>(grainBox->currentData().toInt())}};
}

void ReportsWindow::fitToRows(const ReportPeriod& dates) {
    // Kept even when the function returns early below, because presetChosen needs the span
    // whenever the user later picks a period without a start.
    rowDates = dates;
    // Choices the user made meanwhile stand; their figures are asked for already.
    if (request() != openingRequest) {
        return;
    }
    {
        // Blocked so that the box's handler does not send a request as well. The two calls after
        // this block do its work exactly once, even if the index was already right and no signal
        // would have come. The blocker ends with the braces.
        const QSignalBlocker blockPeriod(periodBox);
        periodBox->setCurrentIndex(
            periodBox->findData(static_cast<int>(firstReportPeriod(dates, today))));
    }
    presetChosen();
    requestReport();
}

void ReportsWindow::requestReport() {
    setStatus(QStringLiteral("Reading..."));
    emit reportRequested(request());
}

void ReportsWindow::showFigures(const ReportRequest& shown, const ReportFigures& figures) {
    // The comparison is by value, so choices changed and then changed back accept the earlier
    // answer. Returning here leaves "Reading..." in place for the request still under way.
    if (shown != request()) {
        return;
    }
    // The choices are still those of the figures, so the account box names their account.
    showIn(*views[static_cast<std::size_t>(shown.kind)], shown, figures,
           reportTitle(reportName(shown.kind), accountBox->currentText().toStdString(),
                       shown.scope.period, formats.dates),
           formats);
    setStatus({});
}

void ReportsWindow::showReadFailure(const ReportRequest& failed, const QString& error) {
    // A failure for choices that have since changed is passed over in silence, as the answer to
    // the newer request will set the status.
    if (failed == request()) {
        setStatus(QStringLiteral("The report could not be read: ") + error);
    }
}

void ReportsWindow::presetChosen() {
    const auto preset = static_cast<PeriodPreset>(periodBox->currentData().toInt());
    const std::optional<ReportPeriod> period = presetPeriod(preset, today);
    if (!period) {
        return; // custom: the dates stay as they are, for the user to change
    }
    // Without these blockers each setDate would run datesEdited, which switches the period to
    // custom and sends a request for a half-set period. Callers ask for the report themselves
    // afterwards.
    const QSignalBlocker blockFrom(fromDate);
    const QSignalBlocker blockTo(toDate);
    const QSignalBlocker blockGrain(grainBox);
    fromDate->setDate(toQDate(period->from));
    toDate->setDate(toQDate(period->to));
    // All dates run from the first row to the last, when they are known.
    const ReportPeriod span = period->from ? *period : rowDates.value_or(ReportPeriod{});
    // A period without a start takes the span of the rows instead: with rows from 2021-03-05 to
    // 2024-06-30 the grain is fitted to those dates, while the fields still show an open start. If
    // either end is unknown, the grain stays as it was.
    if (span.from && span.to) {
        grainBox->setCurrentIndex(
            grainBox->findData(static_cast<int>(fittingGrain(*span.from, *span.to))));
    }
}

void ReportsWindow::datesEdited() {
    // A date set by hand no longer belongs to a preset. The box is blocked because its handler
    // would send a second request next to the one below.
    const QSignalBlocker blockPeriod(periodBox);
    periodBox->setCurrentIndex(periodBox->findData(static_cast<int>(PeriodPreset::custom)));
    requestReport();
}

ReportView* ReportsWindow::shownView() const {
    return views[static_cast<std::size_t>(request().kind)];
}

void ReportsWindow::copyReport() {
    const ReportView* view = shownView();
    const auto& table = view->shownTable();
    // There is no table until figures have been shown in this tab; the clipboard and the status
    // are then left alone.
    if (!table) {
        return;
    }
    QApplication::clipboard()->setText(
        QString::fromStdString(reportCopyText(view->shownTitle(), *table)));
    setStatus(QStringLiteral("Copied %1 rows").arg(table->rows.size()));
}

QCoro::Task<> ReportsWindow::saveChartImage() {
    // The window can be destroyed while the file dialog is open, so the coroutine watches it
    // through a guarded pointer instead of relying on this.
    QPointer<ReportsWindow> self(this);
    // The chart as it is now, not as it may be once a file is chosen.
    const QImage image =
        titledChartImage(shownView()->chartView()->grab(), toQString(shownView()->shownTitle()));
    const QString suggested =
        suggestedSavePath(toQString(reportName(request().kind)) + QStringLiteral(".png"));
    ScopedDialog<QFileDialog> dialog(new QFileDialog(this, QStringLiteral("Save Chart as PNG")));
    dialog->setObjectName(QStringLiteral("saveChartDialog"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(QStringLiteral("PNG images (*.png)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->selectFile(suggested);
    const int result = co_await openAndWait(dialog.get());
    // The order matters: after the wait, the window and the dialog are checked for being alive
    // before the dialog is asked for its files. Cancelling ends here too, without a status.
    if (!self || !dialog || result != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        co_return;
    }
    QString fileName = dialog->selectedFiles().constFirst();
    // Covers a name that comes back without an ending: "spending" becomes "spending.png". A name
    // such as "chart.v2" counts as having one and is kept; the format passed to save() makes it a
    // PNG all the same.
    if (QFileInfo(fileName).suffix().isEmpty()) {
        fileName += QStringLiteral(".png");
    }
    setStatus(image.save(fileName, "PNG")
                  ? QStringLiteral("Saved %1").arg(QFileInfo(fileName).fileName())
                  : QStringLiteral("The picture could not be saved to %1").arg(fileName));
}

void ReportsWindow::setStatus(const QString& text) {
    statusLabel->setText(text);
}
