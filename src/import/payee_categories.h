// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "import/imported_row.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Bank files seldom carry categories, while the user's own rows of the same payee usually do: the
// preview offers, for a row without a category, the category that payee's rows were given most.

// How many live rows of a payee (as written) have a category.
struct PayeeCategoryCount {
    std::string payee;
    std::string category;
    std::int64_t rows = 0;
};

// The category to offer for each payee, keyed by its normalised form (see normalisedPayee), so
// that "ACME, Inc." and "acme inc" share their rows: the one given most often, and among equals
// the one first in alphabetical order, so the offer does not change from one read to the next.
using PayeeCategories = std::unordered_map<std::string, std::string>;
PayeeCategories mostFrequentCategories(const std::vector<PayeeCategoryCount>& counts);

// One entry per row: the offer for a row that has no category and whose payee has one, else none.
std::vector<std::optional<std::string>> suggestedCategories(const std::vector<ImportedRow>& rows,
                                                            const PayeeCategories& history);

// The counts over every account's live rows (a store read: it runs on the store thread).
std::vector<PayeeCategoryCount> readPayeeCategoryCounts();
