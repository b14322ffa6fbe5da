// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

// The origin every request goes to: the app state's "server_base_url" when set and not empty, else
// the build's default (the CMake cache variable KORROWIN_DEFAULT_SERVER_BASE_URL). Only an https://
// origin (scheme, host, optional port; a lone trailing slash is dropped) is accepted; anything
// else throws InvalidServerAddress (a GeneralError) before any request is made. Returned without a
// trailing slash.
QString serverBaseUrl();

// The same check for a given text.
QString requireHttpsOrigin(const QString& text);
