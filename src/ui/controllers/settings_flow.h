// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/display_settings.h"
#include "ui/flows/exclusive_flag.h"

#include <QObject>
#include <qcoro/qcorotask.h>

class FlowHost;
class OwnerFlows;
class RegisterController;

// The settings: how the register is drawn (theme, font size, column widths) and how money and
// dates are written, read at start-up, and the settings dialog, which previews the sliders live
// and leads on to the accounts and owner dialogs.
class SettingsFlow : public QObject {
    Q_OBJECT
public:
    SettingsFlow(FlowHost& host, RegisterController& registerController, OwnerFlows& ownerFlows);

    const DisplaySettings& display() const { return displaySettings; }
    // Reads the display settings, theme, font size and column weights, and redraws.
    void loadSettings();
    // The weights a column drag left: shown at once and stored, so the next run opens with them.
    void keepColumnWeights(const ColumnWidthWeights& weights);
    // One settings dialog at a time; finishes when it and the dialog its button led to closed.
    QCoro::Task<> showSettingsDialog();

private:
    void previewColumnWeight(const std::string& columnTitle, double weight);

    FlowHost& host;
    RegisterController& registerController;
    OwnerFlows& ownerFlows;
    DisplaySettings displaySettings;
    ExclusiveFlag dialogOpen;
};
