#pragma once

#include "import/imported_row.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Writing the rows the user confirmed. Each becomes a normal new register row, as if typed: the
// account's running balances are recalculated and it has one "create" queue item, so it reaches
// the server like any other. A row's bank id is kept with it, so the same download imported again
// is recognised. Rows are written in chunks, each one database transaction, so a caller can keep
// a window painting between them and a failure loses only the chunk it happened in.

// Rows per database transaction: large enough that the recalculation of the account's balances,
// done once per chunk, stays a small part of the work.
inline constexpr std::size_t importChunkSize = 500;

// Writes rows [start, start + chunkSize) as one database transaction and returns where the next
// chunk starts. Throws, having written nothing of the chunk, on a failure of the store and with
// std::invalid_argument for a row that is not readable.
std::size_t writeImportChunk(const std::string& accountId, const std::vector<ImportedRow>& rows,
                             std::size_t start, std::size_t chunkSize = importChunkSize);

struct ImportWriteResult {
    std::size_t written = 0;          // rows committed, from the first on
    std::optional<std::string> error; // why the chunk after them failed
};

// All rows, chunk after chunk, stopping at the first chunk that fails.
ImportWriteResult writeImportedRows(const std::string& accountId,
                                    const std::vector<ImportedRow>& rows,
                                    std::size_t chunkSize = importChunkSize);
