// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/money_format.h"

#include <QWidget>
#include <cstdint>
#include <optional>

class BusyIndicator;
class QLabel;
class QuickFilterField;

// The white strip above the register: the account's name with a spinner beside it while the
// window waits on the store, the filter line under it while a filter is active, the quick filter
// box, and the account's balance at the right, with the progress of a sync's download under it
// while one is written.
class RegisterHeaderStrip : public QWidget {
    Q_OBJECT
public:
    explicit RegisterHeaderStrip(QWidget* parent);

    void setAccountName(const QString& name);
    // Hidden when none.
    void setFilterLine(const std::optional<QString>& text);
    // In the user's money format; empty when no account is selected.
    void setBalance(std::optional<std::int64_t> cents, const MoneyFormat& money);
    // Hidden when none.
    void setSyncProgress(const std::optional<QString>& text);
    // A spinner beside the account's name while the window waits on the store.
    void setBusy(bool busy);
    QuickFilterField* quickFilter() const { return quickFilterField; }

private:
    QLabel* nameLabel;
    QLabel* filterLabel;
    QLabel* balanceLabel;
    QLabel* syncProgressLabel;
    BusyIndicator* busyIndicator;
    QuickFilterField* quickFilterField;
};
