// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "models/register_transaction.h"
#include "models/report_totals.h"
#include "rules/display_formats.h"
#include "rules/register_columns.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The register on paper: a title with the account, the period line, the register's columns, the
// opening balance before the first row and the closing balance after the last, and page numbers.

// Which rows are printed: those the register shows (the whole register, or the matches of its
// filter), or the rows of a date range.
struct PrintChoice {
    std::optional<ReportPeriod> dates; // none: the rows shown
};

// "Checking - Register".
std::string printTitle(std::string_view accountName);
// "Period: 2024-01-01 to 2024-03-31" (the dates in the user's style); for the rows shown
// "Period: All dates", or with a filter "Rows matching the search (2 conditions)".
std::string printPeriodLine(const PrintChoice& choice, int filterConditions, DateStyle dates);

// The balance before the first printed row: the first row's balance less its amount, which is the
// balance of the register row before it also when a filter left that row out.
std::int64_t openingBalanceOf(const std::vector<RegisterTransaction>& rows,
                              std::int64_t balanceWhenEmpty);
std::int64_t closingBalanceOf(const std::vector<RegisterTransaction>& rows,
                              std::int64_t openingBalance);

// A row's cells as printed, in column order: the register's texts in the user's formats, a tick
// for Clr and Sync.
std::array<std::string, registerColumnCount> printedCells(const RegisterTransaction& row,
                                                          const DisplayFormats& formats);
inline constexpr const char* printedTick = "\u2713";

inline constexpr const char* openingBalanceLine = "Opening balance";
inline constexpr const char* closingBalanceLine = "Closing balance";
// "Page 2 of 5".
std::string pageNumberText(std::size_t page, std::size_t pageCount);

// The lines under the column titles: the opening balance, then every row, then the closing
// balance. A page holds `linesPerPage` of them (at least one); each page is the span of lines
// [first, end).
enum class PrintLineKind { opening, row, closing };
struct PrintLine {
    PrintLineKind kind;
    std::size_t row = 0; // for a row line: its index among the rows
    bool operator==(const PrintLine&) const = default;
};
PrintLine printLineAt(std::size_t line, std::size_t rowCount);
struct PageSpan {
    std::size_t first = 0;
    std::size_t end = 0;
    bool operator==(const PageSpan&) const = default;
};
std::vector<PageSpan> printPages(std::size_t rowCount, std::size_t linesPerPage);
