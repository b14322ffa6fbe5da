// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// Read on the window's connection; they throw when the app state cannot be read.
bool hasConfiguredAccountOwner();
bool isUserSyncEnabled();
// The settings let a run start by itself: sync for the owner and the device, automatic runs, and
// an owner to sync as.
bool allowsAutomaticSyncRun();

// "Online Sync Not Available", awaited until it is closed: the sync and the owner switch both
// answer with it while online sync is off.
QCoro::Task<> showOnlineSyncNotAvailableDialog(QWidget* parent);
