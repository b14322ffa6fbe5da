#include "ui/dialogs/date_picker_dialog.h"

#include "ui/theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

DatePickerDialog::DatePickerDialog(QWidget* parent, QDate start, Range range)
    : QDialog(parent)
    , calendar(new QCalendarWidget(this)) {
    setObjectName(QStringLiteral("datePickerDialog"));
    setWindowTitle(QStringLiteral("Choose Date"));

    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setDateRange(range.first, range.last);
    calendar->setSelectedDate(std::clamp(start, range.first, range.last));
    calendar->setGridVisible(false);
    calendar->setMinimumSize(320, 240);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(calendar);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    auto* choose = new QPushButton(QStringLiteral("OK"), this);
    makeEmphasised(choose);
    buttons->addWidget(cancel);
    buttons->addWidget(choose);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    connect(calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    calendar->setFocus();
}

QDate DatePickerDialog::selectedDate() const {
    return calendar->selectedDate();
}
