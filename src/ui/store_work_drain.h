// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Lets the work already handed to the store thread finish after the window has closed, so that
// a change saved just before quitting is written before the program ends. When that takes more
// than a moment a note says so. Returns once the store thread and the read-ahead thread are idle.
void finishStoreWorkBeforeQuitting();
