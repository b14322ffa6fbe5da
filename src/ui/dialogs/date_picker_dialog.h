// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDialog>
#include <chrono>

class QCalendarWidget;

// A month calendar for choosing one day between 1900-01-01 and 2100-01-01. "OK", a double click
// or Enter on a day accepts; "Cancel" and Escape leave the choice unmade.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    DatePickerDialog(QWidget* parent, std::chrono::year_month_day initialDate);

    std::chrono::year_month_day selectedDate() const;

private:
    QCalendarWidget* calendar;
};
