// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/duplicate_detection.h"

#include "common/text.h"
#include "rules/calendar_date.h"
#include "services/store/local_db_service.h"

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace {

// The limit is inclusive: a row of the 5th matches one of the 8th but not one of the 9th.
constexpr int reexportDateToleranceDays = 3;

// Banks pad check numbers with zeros in one download and not in the next.
std::string comparableCheckNumber(const std::optional<std::string>& number) {
    const std::string text = number ? trimmed(*number) : std::string();
    // "00123" and "123" both become "123". A number of zeros alone, such as "000", has no other
    // digit to start from and stays as it is, so it still counts as a check number. A missing or
    // blank one comes out empty.
    const auto firstNonZero = text.find_first_not_of('0');
    return firstNonZero == std::string::npos ? text : text.substr(firstNonZero);
}

// The date is compared as text, so both sides must write it in the same form. The payee comes last
// and has lost its punctuation, so the separators cannot be confused: "2024-01-05|-1250|acme inc".
std::string exactKey(const std::string& date, std::int64_t amount, std::string_view payee) {
    return date + '|' + std::to_string(amount) + '|' + normalisedPayee(payee);
}

std::string reexportKey(std::int64_t amount, const std::string& checkNumber) {
    return std::to_string(amount) + '|' + checkNumber;
}

int daysBetween(const std::string& a, const std::string& b) {
    const auto first = parseLooseIsoDate(a);
    const auto second = parseLooseIsoDate(b);
    if (!first || !second) {
        // An unreadable date counts as infinitely far away, which puts it beyond the tolerance and
        // rules the match out.
        return std::numeric_limits<int>::max();
    }
    return std::abs((std::chrono::sys_days(*first) - std::chrono::sys_days(*second)).count());
}

// The account's rows, indexed for the three rules; each can be matched once.
class AccountRows {
public:
    // Keeps a reference to the rows rather than a copy, so the vector must outlive this object and
    // stay unchanged: the indexes below hold positions in it.
    explicit AccountRows(const std::vector<ExistingRegisterRow>& rows)
        : rows(rows)
        , matched(rows.size(), false) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const auto& row = rows[i];
            if (row.bankTransactionId) {
                // emplace keeps the first row when two carry the same bank id, so the later one
                // cannot be found by its id.
                byBankId.emplace(*row.bankTransactionId, i);
            }
            // Positions are added in ascending order, so among equal candidates the earliest free
            // account row is taken first.
            byExactKey[exactKey(row.date, row.amount, row.payee)].push_back(i);
            const std::string checkNumber = comparableCheckNumber(row.checkNumber);
            // Rows without a check number stay out of this index. With an empty one in the key,
            // any two such rows of equal amount would look like a re-export.
            if (!checkNumber.empty()) {
                byReexportKey[reexportKey(row.amount, checkNumber)].push_back(i);
            }
        }
    }

    // Needs no canMatch test, since the ids are equal. It still fails when the account row has
    // already been claimed.
    bool takeByBankId(const std::string& bankId) {
        const auto found = byBankId.find(bankId);
        return found != byBankId.end() && take(found->second);
    }

    // Reads the date and the amount without testing them. classifyImportedRows has by then given
    // unreadable rows their error verdict, so they do not get here.
    bool takeExact(const ImportedRow& row) {
        const auto found =
            byExactKey.find(exactKey(*row.date, *row.amountCents, row.payee.value_or("")));
        return found != byExactKey.end() && takeFirst(found->second, row);
    }

    // Returns the matched row's date.
    std::optional<std::string> takeReexport(const ImportedRow& row) {
        const std::string checkNumber = comparableCheckNumber(row.checkNumber);
        if (checkNumber.empty()) {
            return std::nullopt;
        }
        // The date is not part of this key, because it is what moves in a re-export. The loop
        // below checks it for each candidate instead.
        const auto found = byReexportKey.find(reexportKey(*row.amountCents, checkNumber));
        if (found == byReexportKey.end()) {
            return std::nullopt;
        }
        for (const std::size_t i : found->second) {
            if (canMatch(i, row) &&
                daysBetween(rows[i].date, *row.date) <= reexportDateToleranceDays) {
                matched[i] = true;
                return rows[i].date;
            }
        }
        return std::nullopt;
    }

private:
    // Two rows that both carry a bank id are the same row only when the ids are.
    bool canMatch(std::size_t i, const ImportedRow& row) const {
        // Rows with equal ids are matched by takeByBankId, so here two ids mean two different bank
        // rows, even when date, amount and payee agree. When one side lacks an id, the looser
        // rules may still match.
        return !matched[i] && !(row.bankTransactionId && rows[i].bankTransactionId);
    }

    bool take(std::size_t i) {
        if (matched[i]) {
            return false;
        }
        matched[i] = true;
        return true;
    }

    bool takeFirst(const std::vector<std::size_t>& candidates, const ImportedRow& row) {
        for (const std::size_t i : candidates) {
            if (canMatch(i, row)) {
                matched[i] = true;
                return true;
            }
        }
        return false;
    }

    const std::vector<ExistingRegisterRow>& rows;
    // Runs parallel to rows: matched[i] is set once rows[i] stands for a file row, and all three
    // rules consult it. That is how two equal file rows against one account row give one duplicate
    // and one new row.
    std::vector<bool> matched;
    std::unordered_map<std::string, std::size_t> byBankId;
    std::unordered_map<std::string, std::vector<std::size_t>> byExactKey;
    std::unordered_map<std::string, std::vector<std::size_t>> byReexportKey;
};

std::string joined(const std::vector<std::string>& texts) {
    std::string text;
    for (const auto& part : texts) {
        text += (text.empty() ? "" : "; ") + part;
    }
    return text;
}

} // namespace

std::string_view importRowStatusText(ImportRowStatus status) {
    switch (status) {
    case ImportRowStatus::fresh:
        return "new";
    case ImportRowStatus::duplicate:
        return "duplicate";
    case ImportRowStatus::error:
        return "error";
    }
    return {};
}

std::string normalisedPayee(std::string_view payee) {
    std::string normalised;
    for (const char c : payee) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x80 up belong to multi-byte UTF-8 characters, so they are kept rather than
        // treated as punctuation. The cast to unsigned char matters too, since std::isalnum is
        // undefined for negative values.
        if (byte >= 0x80 || std::isalnum(byte) != 0) {
            normalised += static_cast<char>(std::tolower(byte));
        } else if (!normalised.empty() && normalised.back() != ' ') {
            normalised += ' ';
        }
    }
    // Runs were folded above, so at most one space can be left at the end.
    if (!normalised.empty() && normalised.back() == ' ') {
        normalised.pop_back();
    }
    return normalised;
}

// Goes over the rows once per rule, from the strictest to the loosest, and finishes a rule before
// starting the next. In a single pass an early row could claim by check number the account row
// that a later row equals exactly.
std::vector<ImportRowVerdict>
classifyImportedRows(const std::vector<ImportedRow>& rows,
                     const std::vector<ExistingRegisterRow>& existing) {
    // An empty entry means undecided. The later passes skip rows that have a verdict, and what is
    // still empty at the end is new.
    std::vector<std::optional<ImportRowVerdict>> verdicts(rows.size());
    AccountRows accountRows(existing);
    const auto decide = [&](std::size_t i, ImportRowStatus status, std::string reason) {
        verdicts[i] = ImportRowVerdict{status, std::move(reason)};
    };

    // Bank ids first: they are certain, and the rows they claim are not free for the other rules.
    std::unordered_map<std::string, int> lineOfBankId;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (!row.isReadable()) {
            decide(i, ImportRowStatus::error, joined(row.errors));
        } else if (row.bankTransactionId) {
            // When the id is already in the map, emplace changes nothing and returns the earlier
            // entry, so the reason names the line where the id first occurred.
            const auto [earlier, first] =
                lineOfBankId.emplace(*row.bankTransactionId, row.sourceLine);
            // A repeated id is settled within the file and claims no account row.
            if (!first) {
                decide(i, ImportRowStatus::duplicate,
                       "The bank id " + *row.bankTransactionId + " is also on line " +
                           std::to_string(earlier->second));
            } else if (accountRows.takeByBankId(*row.bankTransactionId)) {
                decide(i, ImportRowStatus::duplicate,
                       "Already imported (bank id " + *row.bankTransactionId + ")");
            }
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The verdict test has to come first: takeExact marks an account row as used, and a
        // decided row must not use up another one.
        if (!verdicts[i] && accountRows.takeExact(rows[i])) {
            decide(i, ImportRowStatus::duplicate,
                   "The account has a row of the same date, amount and payee");
        }
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (verdicts[i]) {
            continue;
        }
        if (const auto date = accountRows.takeReexport(rows[i])) {
            decide(i, ImportRowStatus::duplicate,
                   "The account has a row of the same amount and check number on " + *date);
        }
    }

    std::vector<ImportRowVerdict> result;
    result.reserve(rows.size());
    for (auto& verdict : verdicts) {
        // The default verdict is a new row with an empty reason.
        result.push_back(verdict.value_or(ImportRowVerdict{}));
    }
    return result;
}

std::vector<ExistingRegisterRow> existingRegisterRows(const std::string& accountId) {
    // Fetched once for the whole account and looked up by transaction id. A transaction without an
    // entry gets no bank id.
    const auto bankIds = LocalDbService::getImportedBankIds(accountId);
    std::vector<ExistingRegisterRow> rows;
    for (const auto& transaction : LocalDbService::getLocalTransactions(accountId)) {
        const auto bankId = bankIds.find(transaction.id);
        rows.push_back({transaction.transactionDate, transaction.amount, transaction.payee,
                        transaction.checknumber,
                        bankId == bankIds.end() ? std::nullopt : std::optional(bankId->second)});
    }
    return rows;
}
