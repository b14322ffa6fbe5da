// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>

class QLabel;

// The bar at the top of a page: "Korrowin" at the left and, once set, a text at the right.
class TitleBar : public QWidget {
    Q_OBJECT
public:
    explicit TitleBar(QWidget* parent);

    void setTrailingText(const QString& text);

private:
    QLabel* trailing = nullptr;
};
