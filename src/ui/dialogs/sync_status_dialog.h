// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "services/sync/sync_status.h"

#include <QDialog>

// The report at the end of a sync run: the server status, the queue, the last sync time and the
// local counts, with "OK" to close it.
class SyncStatusDialog : public QDialog {
    Q_OBJECT
public:
    SyncStatusDialog(QWidget* parent, const SyncStatusReport& report);
};
