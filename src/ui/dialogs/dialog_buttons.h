// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QPushButton;

struct DialogButtons {
    QPushButton* cancel;
    QPushButton* confirm;
};

// The program's button row: "Cancel" (rejects) beside the confirming button, right-aligned, added
// under `layout`. The confirming button accepts unless `confirmAccepts` is false (the caller then
// connects it), and is emphasised unless `emphasiseConfirm` is false.
DialogButtons addCancelAndConfirm(QDialog* dialog, QBoxLayout* layout, const QString& confirmText,
                                  bool emphasiseConfirm = true, bool confirmAccepts = true);
