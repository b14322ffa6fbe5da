// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/register_export.h"

#include "common/text.h"
#include "rules/decimal_amount.h"
#include "rules/money_text.h"

namespace {

// Turns register rows into CSV or QIF text and settles which of the two a file name means.
// exportTargetFor fixes the name and format, registerExportText picks the writer for a format, and
// each writer appends row by row to one string. Both take the category from exportedCategory, so a
// transfer is named alike in either. CSV keeps special characters by quoting, so that a "b"
// becomes "a ""b"""; the QIF writer flattens its fields to one line instead.
std::string csvField(std::string_view text, char separator) {
    if (text.find_first_of("\"\r\n") == std::string_view::npos &&
        text.find(separator) == std::string_view::npos) {
        return std::string(text);
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

void appendCsvLine(std::string& text, const std::vector<std::string>& fields, char separator) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += csvField(fields[i], separator);
    }
    text += "\r\n";
}

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
        // Each character is replaced on its own, so a CRLF pair leaves two spaces.
        if (c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return line;
}

// "2024-01-31" as "01/31/2024", the order QIF files have always used.
std::string qifDate(const std::string& isoDate) {
    // Only the length is checked: a text of any other size passes through unchanged, which keeps
    // the substr offsets below in range.
    if (isoDate.size() != 10) {
        return isoDate;
    }
    return isoDate.substr(5, 2) + '/' + isoDate.substr(8, 2) + '/' + isoDate.substr(0, 4);
}

void appendQifField(std::string& text, char code, const std::optional<std::string>& value) {
    // An absent or empty value writes no line at all, so a row without a memo has no M line.
    if (value && !value->empty()) {
        text += code + oneLine(*value) + '\n';
    }
}

} // namespace

std::optional<ExportFormat> exportFormatOfFileName(std::string_view fileName) {
    // The last dot decides: "june.csv.bak" has the extension "bak" and so no known format.
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string extension = asciiLowerCase(fileName.substr(dot + 1));
    if (extension == "csv") {
        return ExportFormat::csv;
    }
    if (extension == "qif") {
        return ExportFormat::qif;
    }
    return std::nullopt;
}

ExportTarget exportTargetFor(std::string fileName, ExportFormat chosen) {
    if (const auto format = exportFormatOfFileName(fileName)) {
        return {std::move(fileName), *format};
    }
    // An unknown extension is kept and the new one added after it: "june.txt" with CSV chosen
    // becomes "june.txt.csv".
    return {std::move(fileName) + (chosen == ExportFormat::qif ? ".qif" : ".csv"), chosen};
}

std::optional<std::string> exportedCategory(const RegisterTransaction& row) {
    // An empty category counts as none, so the transfer name still gets its turn.
    if (row.category && !row.category->empty()) {
        return row.category;
    }
    if (row.sourceTransferName && !row.sourceTransferName->empty()) {
        return '[' + *row.sourceTransferName + ']';
    }
    return std::nullopt;
}

std::string registerCsvText(const std::vector<RegisterTransaction>& rows,
                            const DisplayFormats& formats) {
    const MoneyFormat number{.currencySymbol = "",
                             .symbolPlacement = SymbolPlacement::before,
                             .decimalMark = formats.money.decimalMark,
                             .groupingMark = ""};
    // With a comma as separator, an amount such as "-1234,56" would hold the separator and need
    // quoting.
    const char separator = number.decimalMark == ',' ? ';' : ',';
    std::string text;
    appendCsvLine(text, {"Date", "Check Number", "Payee", "Category", "Memo", "Amount"}, separator);
    for (const auto& row : rows) {
        appendCsvLine(text,
                      {displayedDate(row.transactionDate, formats.dates),
                       row.checknumber.value_or(""), row.payee, exportedCategory(row).value_or(""),
                       row.comment.value_or(""), formatAmount(row.amount, number)},
                      separator);
    }
    return text;
}

std::string registerQifText(const std::vector<RegisterTransaction>& rows) {
    std::string text = "!Type:Bank\n";
    for (const auto& row : rows) {
        appendQifField(text, 'D', qifDate(row.transactionDate));
        appendQifField(text, 'T', formatDecimalAmount(row.amount));
        appendQifField(text, 'P', row.payee);
        appendQifField(text, 'N', row.checknumber);
        appendQifField(text, 'L', exportedCategory(row));
        appendQifField(text, 'M', row.comment);
        if (row.isCleared()) {
            text += "C*\n";
        }
        // The caret closes the record, so it has to follow the row's last field.
        text += "^\n";
    }
    return text;
}

std::string registerExportText(const std::vector<RegisterTransaction>& rows, ExportFormat format,
                               const DisplayFormats& formats) {
    return format == ExportFormat::qif ? registerQifText(rows) : registerCsvText(rows, formats);
}
