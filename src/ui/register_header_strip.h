// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

class BusyIndicator;
class QLabel;

// The white strip above the register: the account's name with a spinner beside it while the
// window waits on the store, the filter line under it while a filter is active, and the account's
// balance at the right, with the progress of a sync's download under it while one is written.
class RegisterHeaderStrip : public QWidget {
    Q_OBJECT
public:
    explicit RegisterHeaderStrip(QWidget* parent);

    void setAccountName(const QString& name);
    // Hidden when none.
    void setFilterLine(const std::optional<QString>& text);
    // Empty when no account is selected.
    void setBalance(std::optional<std::int64_t> cents);
    // Hidden when none.
    void setSyncProgress(const std::optional<QString>& text);
    // A spinner beside the account's name while the window waits on the store.
    void setBusy(bool busy);

private:
    QLabel* nameLabel;
    QLabel* filterLabel;
    QLabel* balanceLabel;
    QLabel* syncProgressLabel;
    BusyIndicator* busyIndicator;
};
