// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "rules/api_failure_messages.h"

#include <exception>
#include <string>

// The kind of any failure caught around a server call: the server's answer by its status, an
// answer that cannot be read, no complete answer, a stored server address requests cannot go to,
// or something else altogether.
ApiFailureKind classifyApiFailure(const std::exception& error);

// The message shown when a flow's request failed with `error`.
std::string ownerFlowFailureMessage(OwnerFlow flow, const std::exception& error);
