// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/flows/window_flow_host.h"

#include "ui/transient_message_bar.h"

// Holds the window and the message bar without owning them, so both must exist whenever the host
// is used; redraw and formats go through callbacks.
WindowFlowHost::WindowFlowHost(QWidget& window, TransientMessageBar& messageBar,
                               std::function<void()> redraw, FormatsSource formatsSource)
    : window(&window)
    , messageBar(&messageBar)
    , redraw(std::move(redraw))
    , formatsSource(std::move(formatsSource)) {}

void WindowFlowHost::showTransientMessage(const QString& text) {
    messageBar->showMessage(text);
}
