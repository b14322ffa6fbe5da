// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/date_style.h"

#include <QString>

// The display pattern of a date field (QDateEdit) that shows dates in the user's style.
QString dateEditPattern(DateStyle style);
