// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/qif_reader.h"

#include "common/cents.h"
#include "common/text.h"
#include "rules/decimal_amount.h"

#include <algorithm>
#include <stdexcept>

namespace {

// Reads QIF, where the first character of a line says what the rest means and "^" ends a record.
// readQif lets "!" headers switch the current section and gathers the other lines into a QifRecord
// or an AccountRecord until finishRecord hands it on. rowOf parses the gathered text into a row,
// and AccountSections files the rows by account name. Date order and decimal mark come in as
// settings, which detectQifSettings can work out from the text beforehand; looksLikeQif is a
// separate test for the format.
struct QifLine {
    int number = 0;
    std::string_view text;
};

// The lines are views into text, which must outlive them. Blank lines are kept so that the numbers
// match the file, and a final line break adds no extra line.
std::vector<QifLine> splitLines(std::string_view text) {
    std::vector<QifLine> lines;
    int number = 1;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back({number++, line});
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return lines;
}

// accountHeader: the records of an "!Account" line, which name the account the sections after
// them belong to.
enum class Section { transactions, accountHeader, skippedQuietly, unsupported };

struct SectionHeader {
    Section section;
    std::optional<std::string> accountTypeHint;
};

// Letter case and outer blanks do not matter. Bank, cash and card headers must match in full,
// while the other account types match by their beginning and are reported by readQif. Whatever is
// left, such as a category list, is skipped without a note.
SectionHeader sectionOf(std::string_view header) {
    const std::string lower = asciiLowerCase(trimmedView(header));
    if (lower == "!type:bank") {
        return {Section::transactions, "checking"};
    }
    if (lower == "!type:cash") {
        return {Section::transactions, "cash"};
    }
    if (lower == "!type:ccard") {
        return {Section::transactions, "credit card"};
    }
    if (lower == "!account") {
        return {Section::accountHeader, std::nullopt};
    }
    const bool otherAccount = lower.starts_with("!type:invst") || lower.starts_with("!type:oth") ||
                              lower.starts_with("!type:invoice");
    return {otherAccount ? Section::unsupported : Section::skippedQuietly, std::nullopt};
}

struct Split {
    std::string category;
    // None until a "$" line follows the "S" line that opened the split.
    std::optional<std::string> amountText;
};

// The fields of one transaction as written, until its "^".
struct QifRecord {
    // 0 means that no line has been taken yet, which works because line numbers start at 1.
    int firstLine = 0;
    std::optional<std::string> date;
    std::optional<std::string> total;
    std::optional<std::string> payee;
    std::optional<std::string> memo;
    std::optional<std::string> number;
    std::optional<std::string> category;
    std::optional<std::string> cleared;
    std::vector<Split> splits;

    bool empty() const { return firstLine == 0; }
};

constexpr std::string_view recordCodes = "DTUPMNLCS$";

void addField(QifRecord& record, const QifLine& line) {
    const char code = line.text.front();
    // Lines of no field a transaction has (comments, addresses, flags) start no record.
    if (record.empty() && recordCodes.find(code) == std::string_view::npos) {
        return;
    }
    if (record.empty()) {
        record.firstLine = line.number;
    }
    std::string value = trimmed(line.text.substr(1));
    switch (code) {
    case 'D':
        // Some programs date each split; the transaction's date is the one before them.
        if (record.splits.empty()) {
            record.date = value;
        }
        break;
    case 'T':
        // Assigned without a check, so a T line replaces the amount of an earlier U line, whereas
        // U only fills a gap.
        record.total = value;
        break;
    case 'U': // the same amount at higher precision; T wins when both are there
        record.total = record.total.value_or(value);
        break;
    case 'P':
        record.payee = value;
        break;
    case 'M':
        record.memo = value;
        break;
    case 'N':
        record.number = value;
        break;
    case 'L':
        record.category = value;
        break;
    case 'C':
        record.cleared = value;
        break;
    case 'S':
        record.splits.push_back({value, std::nullopt});
        break;
    case '$':
        // A "$" line before the first "S" has no split to belong to and is dropped.
        if (!record.splits.empty()) {
            record.splits.back().amountText = value;
        }
        break;
    default: // addresses, split memos, flags: nothing a register row keeps
        break;
    }
}

// A line may hold its code and nothing else; the empty text it leaves becomes none here, the same
// as a missing line.
std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    return text && !text->empty() ? text : std::nullopt;
}

// An "!Account" record: the name of the account the sections after it belong to.
struct AccountRecord {
    // Set by whatever line the record has, so a record without a name still counts: finishRecord
    // then clears the account name instead of keeping the previous one.
    bool started = false;
    std::optional<std::string> name;
};

void addAccountField(AccountRecord& record, const QifLine& line) {
    record.started = true;
    if (line.text.front() == 'N') {
        record.name = nonEmpty(trimmed(line.text.substr(1)));
    }
}

// The accounts the transactions belong to, in the order the file names them. Sections under one
// name, wherever they stand in the file, form one list.
class AccountSections {
public:
    std::vector<std::string> notes;

    // Only remembers the name. The account itself is made by rowsTarget, so names that no
    // transactions section follows add no accounts.
    void name(std::optional<std::string> accountName) {
        named = std::move(accountName);
        current.reset();
    }

    // Creates the account even if the section turns out empty. When sections of one account differ
    // in type, the first hint stays.
    void startSection(const std::optional<std::string>& typeHint) {
        auto& account = rowsTarget();
        if (!account.typeHint) {
            account.typeHint = typeHint;
        }
    }

    // Finds or adds the account for the current name and remembers its place until name() resets
    // it. Unnamed sections share one list, since none equals none. An index is kept rather than a
    // pointer because push_back may move the accounts.
    ImportedAccount& rowsTarget() {
        if (!current) {
            const auto found =
                std::find_if(file.accounts.begin(), file.accounts.end(),
                             [&](const ImportedAccount& a) { return a.name == named; });
            // When nothing is found this equals the size of the list, which is the index the
            // push_back below gives the new account.
            current = static_cast<std::size_t>(found - file.accounts.begin());
            if (found == file.accounts.end()) {
                file.accounts.push_back({.number = {}, .name = named, .typeHint = {}, .rows = {}});
            }
        }
        return file.accounts[*current];
    }

    // Leaves this object moved from, so it is called once, after the last row. A text without any
    // transactions section still gives one empty account.
    ImportedFile take() {
        if (file.accounts.empty()) {
            file.accounts.emplace_back();
        }
        file.errors = std::move(notes);
        return std::move(file);
    }

private:
    std::optional<std::string> named;
    std::optional<std::size_t> current;
    ImportedFile file;
};

// The splits' sum, or none (with the row's error) when one of them is unreadable or too large.
std::optional<std::int64_t> splitSum(const QifRecord& record, const QifSettings& settings,
                                     ImportedRow& row) {
    std::int64_t sum = 0;
    for (const auto& split : record.splits) {
        const auto cents = parseAmountCents(split.amountText.value_or(""), settings.decimalMark);
        if (!cents) {
            row.errors.push_back("Not a split amount: " + split.amountText.value_or(""));
            return std::nullopt;
        }
        try {
            // addCents reports an overflow by throwing; catching it here makes it an error of this
            // row, and the rest of the file is still read.
            sum = addCents(sum, *cents);
        } catch (const std::overflow_error&) {
            row.errors.push_back("The split amounts add up to more than can be kept");
            return std::nullopt;
        }
    }
    return sum;
}

// Joins the categories of the splits, as in "Food; Home", in place of the L line's, then checks
// the splits' sum against the total. Expects a row without errors, as rowOf makes sure.
void readSplits(const QifRecord& record, const QifSettings& settings, ImportedRow& row) {
    std::string categories;
    for (const auto& split : record.splits) {
        if (!split.category.empty()) {
            categories += (categories.empty() ? "" : "; ") + split.category;
        }
    }
    row.category = nonEmpty(categories);
    const auto sum = splitSum(record, settings, row);
    if (!sum) {
        return;
    }
    // No total was given (an empty T line gives none either): the splits' sum is the amount.
    if (!row.amountCents) {
        row.amountCents = sum;
    } else if (row.amountCents && *row.amountCents != *sum) {
        // With a total of -30.00 and splits of -10.00 and -15.00, -2500 is compared with -3000:
        // the row gets this error and keeps the total as its amount.
        row.errors.push_back("The split amounts add up to " + formatDecimalAmount(*sum) +
                             ", not the total " + formatDecimalAmount(*row.amountCents));
    }
}

ImportedRow rowOf(const QifRecord& record, const QifSettings& settings) {
    ImportedRow row;
    row.sourceLine = record.firstLine;
    const auto dateText = nonEmpty(record.date);
    if (dateText) {
        row.date = parseImportDate(*dateText, settings.dateOrder);
        if (!row.date) {
            row.errors.push_back("Unreadable date: " + *dateText);
        }
    }
    const auto totalText = nonEmpty(record.total);
    if (totalText) {
        row.amountCents = parseAmountCents(*totalText, settings.decimalMark);
        if (!row.amountCents) {
            row.errors.push_back("Not an amount: " + *totalText);
        }
    }
    row.payee = nonEmpty(record.payee);
    row.memo = nonEmpty(record.memo);
    row.checkNumber = nonEmpty(record.number);
    row.category = nonEmpty(record.category);
    const std::string mark = asciiLowerCase(record.cleared.value_or(""));
    // The mark is in lower case by now, so "X" and "x" count alike; a record without a C line is
    // not cleared.
    row.cleared = mark == "*" || mark == "c" || mark == "x" || mark == "r";
    // An unreadable total also leaves amountCents empty, and readSplits would take that for a
    // missing one and fill in the sum; rows that already have errors therefore skip it.
    if (!record.splits.empty() && row.errors.empty()) {
        readSplits(record, settings, row);
    }
    // Splits count as a given amount, because readSplits can supply a missing total from them.
    requireDateAndAmount(row, dateText.has_value(), totalText || !record.splits.empty());
    return row;
}

} // namespace

bool looksLikeQif(std::string_view text) {
    // Enough lines to judge, without reading a large file twice.
    constexpr std::size_t linesLooked = 200;
    std::size_t looked = 0;
    // Lines that could belong to a QIF file. Of 40 lines looked at, 36 are enough (360 >= 360) and
    // 35 are not (350 < 360).
    std::size_t fields = 0;
    // Required besides the share of fields; it also turns down an empty text, for which 0 >= 0
    // would hold.
    bool recordEnd = false;
    for (const auto& line : splitLines(text.substr(0, 64 * 1024))) {
        const auto content = trimmedView(line.text);
        if (content.empty()) {
            continue;
        }
        // A type header settles the matter at once; the counts decide only where none turns up.
        if (asciiLowerCase(content.substr(0, 6)) == "!type:") {
            return true;
        }
        if (++looked > linesLooked) {
            break;
        }
        recordEnd = recordEnd || content == "^";
        fields += content == "^" || content.starts_with('!') ||
                          std::string_view("DTUPMNLCSAE$#").find(content.front()) !=
                              std::string_view::npos
                      ? 1
                      : 0;
    }
    // Nine in ten lines, so that a comment or a stray line does not turn a file into CSV.
    return recordEnd && fields * 10 >= looked * 9;
}

// Collects the dates and amounts of the whole text before judging, since a single date such as
// 25/12/2026 can settle an order that 03/04/2026 leaves open.
QifSettings detectQifSettings(std::string_view text) {
    std::vector<std::string> dates;
    std::vector<std::string> amounts;
    for (const auto& line : splitLines(text)) {
        if (line.text.starts_with('D')) {
            dates.push_back(trimmed(line.text.substr(1)));
        } else if (line.text.starts_with('T') || line.text.starts_with('U') ||
                   line.text.starts_with('$')) {
            amounts.push_back(trimmed(line.text.substr(1)));
        }
    }
    return {detectDateOrder(dates, DateOrder::monthDayYear),
            detectDecimalMark(amounts, DecimalMark::dot)};
}

ImportedFile readQif(std::string_view text, const QifSettings& settings) {
    AccountSections accounts;
    // A file without a type line is read as a bank account's.
    Section section = Section::transactions;
    QifRecord record;
    AccountRecord accountRecord;
    // The dates as written, one for each record that became a row, empty where it had none.
    std::vector<std::string> dates;
    // Runs at "^", before each header and at the end of the text, so a last record without its "^"
    // is kept; with nothing gathered it does nothing. It judges the record by the current section,
    // so at a header it must run before section changes, or the pending record would be kept or
    // dropped by the rules of the next one.
    const auto finishRecord = [&] {
        if (!record.empty() && section == Section::transactions) {
            dates.push_back(record.date.value_or(""));
            accounts.rowsTarget().rows.push_back(rowOf(record, settings));
        }
        if (accountRecord.started) {
            accounts.name(accountRecord.name);
        }
        record = {};
        accountRecord = {};
    };
    for (const auto& line : splitLines(text)) {
        if (trimmedView(line.text).empty()) {
            continue;
        }
        if (line.text.starts_with('!')) {
            finishRecord();
            const auto header = sectionOf(line.text);
            section = header.section;
            if (section == Section::transactions) {
                accounts.startSection(header.accountTypeHint);
            } else if (section == Section::unsupported) {
                accounts.notes.push_back("Line " + std::to_string(line.number) + ": " +
                                         trimmed(line.text) +
                                         " is skipped; only bank, cash and credit card accounts "
                                         "are read");
            }
        } else if (line.text.starts_with('^')) {
            finishRecord();
        } else if (section == Section::accountHeader) {
            addAccountField(accountRecord, line);
        } else {
            // Lines of skipped sections are gathered here too; finishRecord drops them because
            // section is not transactions.
            addField(record, line);
        }
    }
    finishRecord();
    // Comes after the last finishRecord, which may still add a row or an account.
    ImportedFile file = accounts.take();
    file.format = ImportFormat::qif;
    file.dateOrderAmbiguous = isDateOrderAmbiguous(dates);
    return file;
}
