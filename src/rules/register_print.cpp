// SPDX-License-Identifier: GPL-3.0-or-later

#include "rules/register_print.h"

#include "rules/money_text.h"
#include "rules/report_periods.h"

#include <algorithm>

// Works out what a printed register says and how it is cut into pages, as texts and line numbers
// without any drawing. printPages divides the lines into pages, printLineAt tells what a line of
// such a page is, and printedCells gives the texts of a row line. The two line functions must be
// given the same row count, because both rely on one opening line before the rows and one closing
// line after them. No state is kept between calls.
std::string printTitle(std::string_view accountName) {
    return std::string(accountName) + " - Register";
}

std::string printPeriodLine(const PrintChoice& choice, int filterConditions, DateStyle dates) {
    // Chosen dates win over a filter: the number of conditions is not looked at when they are set.
    if (choice.dates) {
        return "Period: " + periodText(*choice.dates, dates);
    }
    if (filterConditions > 0) {
        return "Rows matching the search (" + std::to_string(filterConditions) +
               (filterConditions == 1 ? " condition)" : " conditions)");
    }
    // A period with neither end set is worded by periodText as "All dates".
    return "Period: " + periodText({}, dates);
}

std::int64_t openingBalanceOf(const std::vector<RegisterTransaction>& rows,
                              std::int64_t balanceWhenEmpty) {
    // A row's balance already includes its own amount: a first row of -300 with balance 700 gives
    // an opening balance of 1000.
    return rows.empty() ? balanceWhenEmpty : rows.front().balance - rows.front().amount;
}

std::int64_t closingBalanceOf(const std::vector<RegisterTransaction>& rows,
                              std::int64_t openingBalance) {
    // The last row's stored balance is taken, not a sum, so with filtered rows the opening balance
    // plus the printed amounts need not reach it.
    return rows.empty() ? openingBalance : rows.back().balance;
}

std::array<std::string, registerColumnCount> printedCells(const RegisterTransaction& row,
                                                          const DisplayFormats& formats) {
    // The position in this list decides the column, so the order must follow that of the
    // register's columns.
    return {displayedDate(row.transactionDate, formats.dates),
            row.checknumber.value_or(""),
            row.payee,
            row.category.value_or(""),
            row.comment.value_or(""),
            paymentText(row.amount, formats.money),
            depositText(row.amount, formats.money),
            formatMoney(row.balance, formats.money),
            row.sourceTransferName.value_or(""),
            row.isCleared() ? printedTick : "",
            row.isSynced ? printedTick : ""};
}

std::string pageNumberText(std::size_t page, std::size_t pageCount) {
    return "Page " + std::to_string(page) + " of " + std::to_string(pageCount);
}

PrintLine printLineAt(std::size_t line, std::size_t rowCount) {
    if (line == 0) {
        return {PrintLineKind::opening};
    }
    if (line > rowCount) {
        return {PrintLineKind::closing};
    }
    return {PrintLineKind::row, line - 1};
}

std::vector<PageSpan> printPages(std::size_t rowCount, std::size_t linesPerPage) {
    const std::size_t lines = rowCount + 2;
    // A step of 0 would keep the loop below from ever ending.
    const std::size_t perPage = std::max<std::size_t>(linesPerPage, 1);
    std::vector<PageSpan> pages;
    for (std::size_t first = 0; first < lines; first += perPage) {
        // 5 rows make 7 lines, so at 3 a page the spans are [0, 3), [3, 6) and [6, 7).
        pages.push_back({first, std::min(first + perPage, lines)});
    }
    return pages;
}
