// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/date_fields.h"

// Turns a date style into a Qt date pattern; yearMonthDay leaves the switch and shares the last
// return with any unlisted value.
QString dateEditPattern(DateStyle style) {
    switch (style) {
    case DateStyle::monthDayYear:
        return QStringLiteral("MM/dd/yyyy");
    case DateStyle::dayMonthYear:
        return QStringLiteral("dd/MM/yyyy");
    case DateStyle::dayMonthYearPoints:
        return QStringLiteral("dd.MM.yyyy");
    case DateStyle::yearMonthDay:
        break;
    }
    return QStringLiteral("yyyy-MM-dd");
}
