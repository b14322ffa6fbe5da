// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>

// A new version-4 UUID in its lower-case text form, from the system's secure random source.
std::string randomUuid();
