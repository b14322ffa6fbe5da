// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/flows/flow_host.h"

#include <functional>

class TransientMessageBar;

// The window's side of FlowHost: its dialogs go on the window, messages on its message bar, and a
// refresh request redraws it at once.
class WindowFlowHost final : public FlowHost {
public:
    WindowFlowHost(QWidget& window, TransientMessageBar& messageBar, std::function<void()> redraw);

    QWidget* dialogParent() const override { return window; }
    void showTransientMessage(const QString& text) override;
    void requestRefresh() override { redraw(); }

private:
    QWidget* window;
    TransientMessageBar* messageBar;
    std::function<void()> redraw;
};
