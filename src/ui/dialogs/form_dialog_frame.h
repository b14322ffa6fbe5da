// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QDialog;
class QVBoxLayout;

// The frame of a small form dialog: its title as a heading, a column of the given width for the
// fields, and under it "Cancel" (rejects) beside the emphasised confirming button (accepts).
// Returns the column, which the dialog fills.
QVBoxLayout* buildFormDialogFrame(QDialog* dialog, const QString& title, const QString& confirmText,
                                  int contentWidth);
