// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/sync_status.h"

#include <QDateTime>
#include <QRegularExpression>

// Turns the figures of a sync report into the texts shown to the user. syncStatusLines builds the
// labelled lines and leaves the time to formatSyncTime, the one function here that parses its
// input. All of them depend only on their arguments.
std::string syncStatusTitle(const SyncStatusReport& report) {
    return report.syncAttempted ? "Sync Complete" : "Sync Not Attempted";
}

SyncStatusLines syncStatusLines(const SyncStatusReport& report) {
    // A given message wins over the connection flag, whatever the flag says.
    const std::string serverStatus = report.serverStatusMessage
                                         ? *report.serverStatusMessage
                                         : (report.connected ? "Connected" : "Unavailable");
    return {
        .serverStatus = "Server Status: " + serverStatus,
        .pendingQueue = "Pending Queue: " + std::to_string(report.pendingCount),
        .lastSync = "Last Sync: " + formatSyncTime(report.lastSyncTime),
        .accounts = "Accounts: " + std::to_string(report.accountCount),
        .transactions = "Transactions: " + std::to_string(report.transactionCount),
    };
}

std::string formatSyncTime(const std::optional<std::string>& value) {
    if (!value || value->empty()) {
        return "Never";
    }
    // Qt rounds fractions it cannot keep; a clock shows the second that has begun, so the digits
    // past milliseconds are dropped first.
    static const QRegularExpression pastMilliseconds(QStringLiteral("([.,]\\d{3})\\d+"));
    // Needs at least four fraction digits to match: "10:59:59.999900Z" becomes "10:59:59.999Z",
    // while ".5" or ".123" is left alone.
    const QString text =
        QString::fromStdString(*value).replace(pastMilliseconds, QStringLiteral("\\1"));
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        return *value;
    }
    const QDateTime local = parsed.toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    // Each arg call fills the lowest marker still left, so the calls must stay in this order.
    // Month, day and time are padded to two digits: 3 July 2024, 9:05:07 gives "07/03/2024
    // 09:05:07".
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year())
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'))
        .toStdString();
}

std::string downloadProgressText(std::size_t written, std::size_t total) {
    return "Saving downloaded transactions: " + std::to_string(written) + " of " +
           std::to_string(total);
}
