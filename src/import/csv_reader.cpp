// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/csv_reader.h"

#include "common/text.h"
#include "import/csv_records.h"

#include <cstdlib>

namespace {

// Turns CSV text into imported rows, one per record after any header. readCsv notes unchosen
// columns as file errors, splits the text and passes each record to readRow, which takes cells
// through fieldAt, so an unchosen column, a short record and a blank cell all look the same: no
// value. Bad cells don't stop the read; their errors are collected on the row, beside whatever
// else could be read.
std::optional<std::string> fieldAt(const CsvRecord& record, std::optional<std::size_t> column) {
    if (!column || *column >= record.fields.size()) {
        return std::nullopt;
    }
    auto text = trimmed(record.fields[*column]);
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

std::optional<std::int64_t>
readAmountField(ImportedRow& row, const std::optional<std::string>& text, DecimalMark mark) {
    // An empty cell and an unreadable one both give no value, but only the unreadable one adds an
    // error.
    if (!text) {
        return std::nullopt;
    }
    const auto cents = parseAmountCents(*text, mark);
    if (!cents) {
        row.errors.push_back("Not an amount: " + *text);
    }
    return cents;
}

// A payment column holds what left the account, whether the bank writes it with a minus or not.
// Returns whether either column had a value.
bool readSplitAmount(ImportedRow& row, const CsvRecord& record, const CsvSettings& settings) {
    const auto paymentText = fieldAt(record, settings.columns.payment);
    const auto depositText = fieldAt(record, settings.columns.deposit);
    const auto payment = readAmountField(row, paymentText, settings.decimalMark);
    const auto deposit = readAmountField(row, depositText, settings.decimalMark);
    // Zero counts as unused here: payment "12.50" beside deposit "0.00" is a payment of -1250
    // cents, not a conflict.
    const bool paid = payment && *payment != 0;
    const bool deposited = deposit && *deposit != 0;
    if (paid && deposited) {
        row.errors.push_back("Both a payment and a deposit");
    } else if (paid) {
        row.amountCents = -std::abs(*payment);
    } else if (deposit) {
        // Tests for a deposit value, not a nonzero one, so a deposit of zero still gives the row
        // an amount of 0.
        row.amountCents = std::abs(*deposit);
    } else if (payment) {
        row.amountCents = 0;
    }
    // Judged by the text, not the parsed cents: an unreadable cell counts as given, since it
    // already has its own error.
    return paymentText || depositText;
}

// The direction column gives the sign; the amount column's own sign is left aside.
void applyDirection(ImportedRow& row, const std::optional<std::string>& direction) {
    const auto way = direction ? csvDirectionOf(*direction) : std::nullopt;
    if (!way) {
        row.errors.push_back("Not a direction: " + direction.value_or("(none)"));
        // Without a direction the sign is unknown, so the amount is dropped rather than kept with
        // a guessed one.
        row.amountCents.reset();
        return;
    }
    // Needs an amount to be set, which readRow checks before calling. With -1 for money out, both
    // "5.00" and "-5.00" become -500.
    row.amountCents = *way * std::abs(*row.amountCents);
}

ImportedRow readRow(const CsvRecord& record, const CsvSettings& settings) {
    const auto& columns = settings.columns;
    ImportedRow row;
    row.sourceLine = record.line;
    if (record.error) {
        row.errors.push_back(*record.error);
    }
    const auto dateText = fieldAt(record, columns.date);
    if (dateText) {
        row.date = parseImportDate(*dateText, settings.dateOrder);
        if (!row.date) {
            row.errors.push_back("Unreadable date: " + *dateText);
        }
    }
    bool amountGiven = false;
    // A chosen amount column wins: payment and deposit are then not read, even where its cell is
    // empty.
    if (columns.amount) {
        const auto amountText = fieldAt(record, columns.amount);
        row.amountCents = readAmountField(row, amountText, settings.decimalMark);
        amountGiven = amountText.has_value();
        if (columns.direction && row.amountCents) {
            applyDirection(row, fieldAt(record, columns.direction));
        }
    } else {
        amountGiven = readSplitAmount(row, record, settings);
    }
    requireDateAndAmount(row, dateText.has_value(), amountGiven);
    row.payee = fieldAt(record, columns.payee);
    row.memo = fieldAt(record, columns.memo);
    row.checkNumber = fieldAt(record, columns.checkNumber);
    row.category = fieldAt(record, columns.category);
    return row;
}

} // namespace

ImportedFile readCsv(std::string_view text, const CsvSettings& settings) {
    ImportedFile file;
    file.format = ImportFormat::csv;
    if (!settings.columns.date) {
        file.errors.push_back("No column is chosen for the date");
    }
    if (!settings.columns.amount && !settings.columns.payment && !settings.columns.deposit) {
        file.errors.push_back("No column is chosen for the amount");
    }
    auto records = parseCsvRecords(text, settings.delimiter, SIZE_MAX, settings.startLine);
    // The start line is the header's own when there is one, so the header is record 0. Empty text
    // gives 0, which keeps the subtraction below from wrapping around.
    const std::size_t first = settings.hasHeader && !records.empty() ? 1 : 0;
    auto& rows = file.accounts.emplace_back().rows;
    rows.reserve(records.size() - first);
    std::vector<std::string> dates;
    for (std::size_t i = first; i < records.size(); ++i) {
        rows.push_back(readRow(records[i], settings));
        if (auto date = fieldAt(records[i], settings.columns.date)) {
            dates.push_back(std::move(*date));
        }
    }
    file.dateOrderAmbiguous = isDateOrderAmbiguous(dates);
    return file;
}
