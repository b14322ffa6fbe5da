// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/router.h"

namespace korrowin::server::http {

// /user/login-test, /user/current (GET, PUT), /user/forgot-password, /user/reset-password.
void addUserRoutes(Router& router);

} // namespace korrowin::server::http
