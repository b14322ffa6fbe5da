// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/router.h"

// /user/login-test, /user/current (GET, PUT), /user/forgot-password, /user/reset-password.
void addUserRoutes(Router& router);
