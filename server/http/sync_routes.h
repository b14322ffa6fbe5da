// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/router.h"

namespace korrowin::server::http {

// /account (POST), /account/<id> (DELETE), /sync/transactions/batch (POST), /sync (GET).
void addSyncRoutes(Router& router);

} // namespace korrowin::server::http
