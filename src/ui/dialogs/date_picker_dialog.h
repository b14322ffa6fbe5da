#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

// A month calendar for choosing one date between two limits. "OK", Enter or a double click
// accept the highlighted date; "Cancel" and Escape reject, leaving the caller's date as it was.
class DatePickerDialog : public QDialog {
    Q_OBJECT
public:
    struct Range {
        QDate first;
        QDate last;
    };

    // The start date is moved into the range when it lies outside.
    DatePickerDialog(QWidget* parent, QDate start, Range range);

    QDate selectedDate() const;

private:
    QCalendarWidget* calendar;
};
