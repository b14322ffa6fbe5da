// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>

// A store for the fuzz targets that write: one database in a temporary folder for the whole run,
// emptied before each input, and removed when the process ends. It lives in shared memory where
// the machine has it and commits without waiting for the disk, because a fuzz run commits
// thousands of times a second and durability is no concern here.
void openThrowawayStore();

// Removes every account, transaction, queue item and app state row; queue ids start at 1 again.
void emptyThrowawayStore();

// A single-value query on the throwaway database, for checks the public operations do not offer.
std::int64_t storeInteger(const std::string& sql);
