// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/imported_row.h"
#include "models/transaction_search_criteria.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Writing the rows the user confirmed. Each becomes a normal new register row, as if typed: the
// account's running balances are recalculated and it has one "create" queue item, so it reaches
// the server like any other. A row's bank id is kept with it, so the same download imported again
// is recognised. Rows of one day stand in the register in the order the file gave them.
//
// The import is one database transaction, as every change is: a crash while it runs leaves the
// account as it was. Inside it the rows are written in chunks, each a savepoint, so a failure
// loses only the chunk it happened in and the caller can show the progress between chunks. The
// balances are recalculated once, from the earliest new row, after the last chunk: doing it per
// chunk walked every later row of the account once per chunk.

// Rows per chunk: the unit of progress and of failure.
inline constexpr std::size_t importChunkSize = 500;

struct ImportWriteResult {
    std::size_t written = 0;          // rows committed, from the first on
    std::optional<std::string> error; // why the chunk after them failed
    // The creation stamps of the rows written, which find them again; none when none was.
    std::optional<CreatedBetween> created;
};

// Told, after each chunk, how many rows are written so far. Called on the writing thread.
using ImportProgress = std::function<void(std::size_t written)>;

// All rows, chunk after chunk, stopping at the first chunk that fails; the chunks before it are
// kept. A row that is not readable fails its chunk (std::invalid_argument) before anything of the
// chunk is written. When the recalculation or the commit fails, nothing is written at all.
ImportWriteResult writeImportedRows(const std::string& accountId,
                                    const std::vector<ImportedRow>& rows,
                                    std::size_t chunkSize = importChunkSize,
                                    const ImportProgress& progress = {});
