// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/date_order_question.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

// Asks whether a file's dates are written day first or month first and hands the choice on as a
// DateOrder. The two radio buttons are the only state: a click goes out through the answered
// signal, answer reads whichever button is checked, and showOrder checks one without a signal.
DateOrderQuestion::DateOrderQuestion(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dateOrderQuestion"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* warning = new QLabel(
        QStringLiteral("Every date in this file can be read day first or month first "
                       "(03/04 is 3 April or March 4). Which order does the bank write?"),
        this);
    warning->setObjectName(QStringLiteral("dateOrderWarning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #B35C00; font-weight: bold;"));
    layout->addWidget(warning);

    auto* choices = new QHBoxLayout();
    dayFirst = new QRadioButton(QStringLiteral("Day first (31/12)"), this);
    dayFirst->setObjectName(QStringLiteral("dayFirstButton"));
    monthFirst = new QRadioButton(QStringLiteral("Month first (12/31)"), this);
    monthFirst->setObjectName(QStringLiteral("monthFirstButton"));
    auto* group = new QButtonGroup(this);
    group->addButton(dayFirst);
    group->addButton(monthFirst);
    choices->addWidget(dayFirst);
    choices->addWidget(monthFirst);
    choices->addStretch();
    layout->addLayout(choices);

    connect(dayFirst, &QRadioButton::toggled, this, [this](bool on) {
        // Changing the choice toggles both buttons, one off and one on; reacting only to the one
        // switched on sends a single answer.
        if (on) {
            emit answered(DateOrder::dayMonthYear);
        }
    });
    connect(monthFirst, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            emit answered(DateOrder::monthDayYear);
        }
    });
}

std::optional<DateOrder> DateOrderQuestion::answer() const {
    if (dayFirst->isChecked()) {
        return DateOrder::dayMonthYear;
    }
    if (monthFirst->isChecked()) {
        return DateOrder::monthDayYear;
    }
    // Neither button starts out checked, so there is no answer until a click or showOrder.
    return std::nullopt;
}

void DateOrderQuestion::showOrder(DateOrder order) {
    // Without the blockers, setChecked would emit toggled and the shown order would go out as the
    // user's answer. Both buttons need one, as checking one unchecks the other.
    const QSignalBlocker quietDay(dayFirst);
    const QSignalBlocker quietMonth(monthFirst);
    // Any other order leaves the buttons as they are.
    if (order == DateOrder::dayMonthYear) {
        dayFirst->setChecked(true);
    } else if (order == DateOrder::monthDayYear) {
        monthFirst->setChecked(true);
    }
}
