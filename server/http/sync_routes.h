// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "http/server_context.h"

#include <httplib.h>

// /account (POST), /account/<id> (DELETE), /sync/transactions/batch (POST), /sync (GET).
void addSyncRoutes(httplib::Server& server, ServerContext& context);
