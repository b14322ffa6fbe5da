// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/server_context.h"

#include <httplib.h>

// /user/login-test, /user/current (GET, PUT), /user/forgot-password, /user/reset-password.
void addUserRoutes(httplib::Server& server, ServerContext& context);
