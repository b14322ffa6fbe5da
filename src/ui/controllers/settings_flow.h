// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/display_settings.h"
#include "ui/flows/exclusive_flag.h"

#include <QObject>
#include <qcoro/qcorotask.h>

class FlowHost;
class OwnerFlows;
class RegisterController;

// The settings: how the register is drawn (theme, font size, column widths), read at start-up,
// and the settings dialog, which previews them live and leads on to the accounts and owner
// dialogs.
class SettingsFlow : public QObject {
    Q_OBJECT
public:
    SettingsFlow(FlowHost& host, RegisterController& registerController, OwnerFlows& ownerFlows);

    const DisplaySettings& display() const { return displaySettings; }
    // Reads the display settings, theme, font size and column weights, and redraws.
    void loadSettings();
    // One settings dialog at a time; finishes when it and the dialog its button led to closed.
    QCoro::Task<> showSettingsDialog();

private:
    void previewColumnWeight(const std::string& columnTitle, int weight);

    FlowHost& host;
    RegisterController& registerController;
    OwnerFlows& ownerFlows;
    DisplaySettings displaySettings;
    ExclusiveFlag dialogOpen;
};
