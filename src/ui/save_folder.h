// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// Where a save dialog starts: the user's documents folder when it exists, else the home folder,
// so that the suggested file never lies in a folder that is not there.
QString defaultSaveFolder();
// The folder and the file name joined.
QString suggestedSavePath(const QString& fileName);
