// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// Checks on each call that the reported documents path is an existing directory, else uses the
// home folder; nothing is created or remembered.
QString defaultSaveFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString suggestedSavePath(const QString& fileName) {
    return QDir(defaultSaveFolder()).filePath(fileName);
}
