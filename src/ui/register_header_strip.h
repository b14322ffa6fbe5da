// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/money_format.h"

#include <QWidget>
#include <cstdint>
#include <optional>

class BusyIndicator;
class QLabel;
class QPushButton;
class QuickFilterField;

// The white strip above the register: the account's name with a spinner beside it while the
// window waits on the store, the filter line under it while a filter is active, the quick filter
// box, and the account's balance at the right, with the progress of a sync's download under it
// while one is written, and otherwise what the sync runs left to say, with a button to act on it.
class RegisterHeaderStrip : public QWidget {
    Q_OBJECT
public:
    // What the sync runs left to say, and the button beside it.
    struct SyncNotice {
        QString text;
        QString buttonText;
        bool isError = false;
    };

    explicit RegisterHeaderStrip(QWidget* parent);

    void setAccountName(const QString& name);
    // Hidden when none.
    void setFilterLine(const std::optional<QString>& text);
    // In the user's money format; empty when no account is selected.
    void setBalance(std::optional<std::int64_t> cents, const MoneyFormat& money);
    // Hidden when none.
    void setSyncProgress(const std::optional<QString>& text);
    // Hidden when none, and while a download's progress is shown.
    void setSyncNotice(const std::optional<SyncNotice>& notice);
    // A spinner beside the account's name while the window waits on the store.
    void setBusy(bool busy);
    QuickFilterField* quickFilter() const { return quickFilterField; }

signals:
    void syncNoticeButtonClicked();

private:
    void showSyncLine();

    QLabel* nameLabel;
    QLabel* filterLabel;
    QLabel* balanceLabel;
    QLabel* syncProgressLabel;
    QLabel* syncNoticeLabel;
    QPushButton* syncNoticeButton;
    bool progressShown = false;
    bool noticeShown = false;
    BusyIndicator* busyIndicator;
    QuickFilterField* quickFilterField;
};
