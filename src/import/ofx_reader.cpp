// SPDX-License-Identifier: GPL-3.0-or-later

#include "import/ofx_reader.h"

#include "common/text.h"
#include "import/ofx_posted_dates.h"
#include "import/random_uuid.h"
#include "rules/calendar_date.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <libofx/libofx.h>
#include <unordered_map>
#include <unordered_set>

namespace {

// libofx reads files only; the bytes go to a private temporary file for as long as it reads.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string_view bytes)
        : path(std::filesystem::temp_directory_path() /
               ("korrowin-import-" + randomUuid() + ".ofx")) {
        std::ofstream out(path, std::ios::binary);
        // A bank statement is for the user's eyes only, also while it waits to be read.
        std::error_code ignored;
        std::filesystem::permissions(
            path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
            ignored);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::filesystem::remove(path, ignored);
            throw std::runtime_error("Could not write a temporary file for the OFX reader");
        }
    }
    ~TemporaryFile() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path path;
};

class OfxContext {
public:
    OfxContext()
        : context(libofx_get_new_context()) {}
    ~OfxContext() { libofx_free_context(context); }
    OfxContext(const OfxContext&) = delete;
    OfxContext& operator=(const OfxContext&) = delete;

    LibofxContextPtr context;
};

// libofx writes its messages to the console; the reader reports through its result instead.
void silenceLibofx() {
    for (int* flag : {&ofx_PARSER_msg, &ofx_DEBUG_msg, &ofx_DEBUG1_msg, &ofx_DEBUG2_msg,
                      &ofx_DEBUG3_msg, &ofx_DEBUG4_msg, &ofx_DEBUG5_msg, &ofx_STATUS_msg,
                      &ofx_INFO_msg, &ofx_WARNING_msg, &ofx_ERROR_msg}) {
        *flag = 0;
    }
}

std::optional<std::string> textOf(const char* text, int valid) {
    if (!valid) {
        return std::nullopt;
    }
    std::string value = trimmed(text);
    return value.empty() ? std::nullopt : std::optional(std::move(value));
}

// libofx gives the posting time as a UTC time_t: a date alone (or at midnight) becomes 10:59 UTC
// of that day and a time without a zone is taken as UTC, so the UTC date is the date the bank
// wrote, in every local time zone. A time with an explicit zone is converted to UTC first; late
// evening times west of UTC (or early morning east of it) land on the next or previous UTC day,
// and libofx keeps no offset to undo that: the file's own text corrects those rows afterwards
// (useBankCalendarDates).
std::string bankDateOf(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    return formatIsoDate(
        std::chrono::year_month_day{std::chrono::year(utc.tm_year + 1900),
                                    std::chrono::month(static_cast<unsigned>(utc.tm_mon + 1)),
                                    std::chrono::day(static_cast<unsigned>(utc.tm_mday))});
}

// libofx hands amounts over as doubles, already rounded from the file's decimal text. Below a
// hundred billion the double is within a millionth of a cent of that text, so rounding 100 times
// it gives the cents exactly (0.29 * 100 is 28.999999999999996); larger amounts are refused
// rather than risk a wrong cent.
std::optional<std::int64_t> centsOf(double amount) {
    constexpr double exactLimit = 1e11;
    if (!std::isfinite(amount) || std::fabs(amount) >= exactLimit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::llround(amount * 100.0));
}

std::optional<std::string> accountTypeHintOf(const OfxAccountData& account) {
    if (!account.account_type_valid) {
        return std::nullopt;
    }
    switch (account.account_type) {
    case OfxAccountData::OFX_CHECKING:
        return "checking";
    case OfxAccountData::OFX_SAVINGS:
    case OfxAccountData::OFX_MONEYMRKT:
        return "savings";
    case OfxAccountData::OFX_CREDITCARD:
        return "credit card";
    default:
        return std::nullopt;
    }
}

struct Reading {
    ImportedFile file;
    bool sawAccount = false;
    int skippedInvestmentRows = 0;
};

int onAccount(const OfxAccountData data, void* user) {
    auto& reading = *static_cast<Reading*>(user);
    reading.sawAccount = true;
    if (!reading.file.accountTypeHint) {
        reading.file.accountTypeHint = accountTypeHintOf(data);
    }
    return 0;
}

int onTransaction(const OfxTransactionData data, void* user) {
    auto& reading = *static_cast<Reading*>(user);
    if (data.invtransactiontype_valid) {
        ++reading.skippedInvestmentRows;
        return 0;
    }
    ImportedRow row;
    // OFX has no lines worth naming; rows are counted in file order instead.
    row.sourceLine = static_cast<int>(reading.file.rows.size()) + 1;
    if (data.date_posted_valid) {
        row.date = bankDateOf(data.date_posted);
    }
    if (data.amount_valid) {
        row.amountCents = centsOf(data.amount);
        if (!row.amountCents) {
            row.errors.push_back("The amount is too large to be read exactly");
        }
    }
    row.payee = textOf(data.name, data.name_valid);
    row.memo = textOf(data.memo, data.memo_valid);
    row.checkNumber = textOf(data.check_number, data.check_number_valid);
    row.bankTransactionId = textOf(data.fi_id, data.fi_id_valid);
    requireDateAndAmount(row, data.date_posted_valid, data.amount_valid);
    reading.file.rows.push_back(std::move(row));
    return 0;
}

// libofx's dates are UTC moments (see bankDateOf); where the file's own text gives the bank's
// calendar date, that date is the row's. A row is matched to its text by its FITID when the file
// names that id once, otherwise by its place when the file holds as many transactions as were
// read.
void useBankCalendarDates(std::vector<ImportedRow>& rows,
                          const std::vector<OfxPostedDate>& posted) {
    std::unordered_map<std::string, std::size_t> placeOfId;
    std::unordered_set<std::string> repeatedIds;
    for (std::size_t i = 0; i < posted.size(); ++i) {
        if (const auto& id = posted[i].bankTransactionId; id && !placeOfId.emplace(*id, i).second) {
            repeatedIds.insert(*id);
        }
    }
    const bool placesAgree = posted.size() == rows.size();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto& row = rows[i];
        const auto& id = row.bankTransactionId;
        std::optional<std::size_t> place;
        if (id && placeOfId.contains(*id) && !repeatedIds.contains(*id)) {
            place = placeOfId.at(*id);
        } else if (placesAgree && posted[i].bankTransactionId == id) {
            place = i;
        }
        if (row.date && place && posted[*place].date) {
            row.date = posted[*place].date;
        }
    }
}

} // namespace

ImportedFile readOfx(std::string_view bytes) {
    silenceLibofx();
    Reading reading;
    reading.file.format = ImportFormat::ofx;
    const TemporaryFile input(bytes);
    const OfxContext ofx;
    ofx_set_account_cb(ofx.context, onAccount, &reading);
    ofx_set_transaction_cb(ofx.context, onTransaction, &reading);
    const int status = libofx_proc_file(ofx.context, input.path.c_str(), AUTODETECT);
    if (status != 0 || (!reading.sawAccount && reading.file.rows.empty())) {
        reading.file.errors.push_back("The file is not an OFX statement that can be read");
    }
    useBankCalendarDates(reading.file.rows, ofxPostedDates(bytes));
    if (reading.skippedInvestmentRows > 0) {
        reading.file.errors.push_back(std::to_string(reading.skippedInvestmentRows) +
                                      " investment transactions are skipped");
    }
    return std::move(reading.file);
}
