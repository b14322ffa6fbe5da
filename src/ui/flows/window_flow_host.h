// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "ui/flows/flow_host.h"

#include <functional>

class TransientMessageBar;

// The window's side of FlowHost: its dialogs go on the window, messages on its message bar, a
// refresh request redraws it at once, and the formats are those of its settings.
class WindowFlowHost final : public FlowHost {
public:
    using FormatsSource = std::function<const DisplayFormats&()>;
    WindowFlowHost(QWidget& window, TransientMessageBar& messageBar, std::function<void()> redraw,
                   FormatsSource formatsSource);

    QWidget* dialogParent() const override { return window; }
    void showTransientMessage(const QString& text) override;
    void requestRefresh() override { redraw(); }
    const DisplayFormats& formats() const override { return formatsSource(); }

private:
    QWidget* window;
    TransientMessageBar* messageBar;
    std::function<void()> redraw;
    FormatsSource formatsSource;
};
