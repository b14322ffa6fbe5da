// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/import_date.h"

#include <QWidget>
#include <optional>

class QRadioButton;

// Asked when every date of a file reads both day first and month first ("03/04/2024"): the
// detected order is a guess, and a wrong one would move every row to another day without a
// single error. Nothing is taken as the answer until the user picks one.
class DateOrderQuestion : public QWidget {
    Q_OBJECT
public:
    explicit DateOrderQuestion(QWidget* parent);

    std::optional<DateOrder> answer() const;
    // Shows an order chosen elsewhere (the date format list) as the answer; year first changes
    // nothing.
    void showOrder(DateOrder order);

signals:
    void answered(DateOrder order);

private:
    QRadioButton* dayFirst = nullptr;
    QRadioButton* monthFirst = nullptr;
};
