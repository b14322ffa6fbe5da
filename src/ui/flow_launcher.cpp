// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/flow_launcher.h"

#include "common/dev_log.h"
#include "common/error_text.h"

namespace {

// Catches whatever a flow throws and logs it with its name; both parameters are values, so the
// coroutine frame keeps them until the flow ends.
QCoro::Task<> awaitAndLog(QCoro::Task<> flow, std::string name) {
    try {
        co_await std::move(flow);
    } catch (const std::exception& error) {
        devLog("FLOW: " + name + " ended with an error: " + errorText(error));
    } catch (...) {
        devLog("FLOW: " + name + " ended with an unknown error");
    }
}

} // namespace

void launchFlow(QCoro::Task<> flow, std::string name) {
    // Dropping the returned task does not stop the coroutine.
    awaitAndLog(std::move(flow), std::move(name));
}
