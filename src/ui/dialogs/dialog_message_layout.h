// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QDialog;
class QVBoxLayout;

// The common body of the program's short dialogs: the title in large type over a plain-text
// message. Returns the dialog's layout so the caller can add its buttons under them.
QVBoxLayout* addTitleAndMessage(QDialog* dialog, const QString& title, const QString& message,
                                const QString& titleObjectName, const QString& messageObjectName,
                                int messageWidth = 0);
