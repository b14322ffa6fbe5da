// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <qcoro/qcorotask.h>
#include <string>

// Starts a flow that nobody awaits, such as one a button click begins. A coroutine keeps an
// escaping error in its task, where nobody would see it; this awaits the flow and writes such an
// error to the developer log under the flow's name.
void launchFlow(QCoro::Task<> flow, std::string name);
