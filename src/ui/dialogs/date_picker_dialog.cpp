// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/dialogs/date_picker_dialog.h"

#include "ui/dialogs/dialog_buttons.h"

#include <QCalendarWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Lets the user pick one day in a calendar, converting from std::chrono dates to QDate and back.
// The constructor limits the calendar to the range set here and selects the initial day. OK
// accepts, as does activating a day, and selectedDate() then reads the choice.
const QDate firstDate(1900, 1, 1);
const QDate lastDate(2100, 1, 1);

QDate toQDate(std::chrono::year_month_day date) {
    // std::chrono months and days convert only to unsigned, hence the second cast to the int that
    // QDate takes.
    return QDate(static_cast<int>(date.year()), static_cast<int>(unsigned(date.month())),
                 static_cast<int>(unsigned(date.day())));
}

} // namespace

DatePickerDialog::DatePickerDialog(QWidget* parent, std::chrono::year_month_day initialDate)
    : QDialog(parent)
    , calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("datePickerDialog"));
    setWindowTitle(QStringLiteral("Select date"));

    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(firstDate, lastDate);
    // Outside the range the calendar shows the nearest day it offers.
    calendar->setSelectedDate(std::clamp(toQDate(initialDate), firstDate, lastDate));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(calendar);
    addCancelAndConfirm(this, layout, QStringLiteral("OK"));
    // A double click or Enter on a day accepts it without a press of OK.
    connect(calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    calendar->setFocus();
}

// Returns the calendar's current selection however the dialog ended, so check the result code
// before using it.
std::chrono::year_month_day DatePickerDialog::selectedDate() const {
    const QDate date = calendar->selectedDate();
    return std::chrono::year_month_day{std::chrono::year(date.year()),
                                       std::chrono::month(static_cast<unsigned>(date.month())),
                                       std::chrono::day(static_cast<unsigned>(date.day()))};
}
