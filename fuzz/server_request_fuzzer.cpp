// SPDX-License-Identifier: GPL-3.0-or-later
// The companion server's reading of request bodies and paths, as the routes hand them over,
// before anything reaches the database: a transaction batch, an account, the /user bodies, an
// account id from a DELETE path and a download's "since".
// Input: the request on the first line (batch, account, login, owner-change, forgot, reset,
// account-path, since), the body, path part or query value after it.

#include "core/auth/reset_token.h"
#include "core/auth/user_requests.h"
#include "core/common/calendar_text.h"
#include "core/common/entity_id_text.h"
#include "core/common/errors.h"
#include "core/common/request_json.h"
#include "core/sync/accounts.h"
#include "core/sync/batch_request.h"
#include "fuzz_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

using korrowin::server::auth::readForgotPasswordRequest;
using korrowin::server::auth::readLoginRequest;
using korrowin::server::auth::readOwnerChangeRequest;
using korrowin::server::auth::readResetPasswordRequest;
using korrowin::server::auth::ResetToken;
using korrowin::server::common::InvalidInput;
using korrowin::server::common::isEntityId;
using korrowin::server::common::isServerTime;
using korrowin::server::common::isUtf8;
using korrowin::server::common::maximumEntityIdLength;
using korrowin::server::common::maximumRequestDepth;
using korrowin::server::common::parseRequestObject;
using korrowin::server::sync::AccountRecord;
using korrowin::server::sync::parseBatch;
using korrowin::server::sync::readAccountRecord;
using korrowin::server::sync::TransactionChanges;

namespace {
// How deep a value nests, found without recursing, so that the check survives what it checks.
int depthOf(const nlohmann::json& root) {
    int deepest = 0;
    std::vector<std::pair<const nlohmann::json*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        // Only arrays and objects count, with the root at depth 1: {"a": [1]} gives 2, as the 1
        // queued at depth 3 is neither, and a bare number as the root gives 0.
        if (value->is_structured()) {
            deepest = std::max(deepest, depth);
            for (const auto& element : *value) {
                pending.emplace_back(&element, depth + 1);
            }
        }
    }
    return deepest;
}

// A date checked apart from the server's own reading: digits, a month and a day it has.
bool isRealDate(const std::string& text) {
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    int used = 0;
    // The character test keeps out the spaces and plus signs sscanf would let through, and %n
    // stores how far it read, so a used of 10 means the whole text matched. Month has to be in 1
    // to 12 before it indexes days below.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' ||
        text.find_first_not_of("0123456789-") != std::string::npos ||
        std::sscanf(text.c_str(), "%4u-%2u-%2u%n", &year, &month, &day, &used) != 3 || used != 10 ||
        month < 1 || month > 12 || day < 1) {
        return false;
    }
    // 2024 is a leap year, and so is 2000 by the 400 rule, but 1900 is not, so 1900-02-29 fails
    // against 28 days.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return day <= days[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A zero byte is valid UTF-8, so it has to be looked for separately.
bool storable(const std::string& text) {
    return isUtf8(text) && text.find('\0') == std::string::npos;
}

bool storableId(const std::string& text) {
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, count as
        // control characters and fail every non-ASCII id.
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    return !text.empty() && text.size() <= maximumEntityIdLength && storable(text) && !control;
}

// An empty optional at either level passes, since there is no text to check. The length is counted
// in bytes, and by default there is no limit.
void requireStorable(const std::optional<std::optional<std::string>>& change, const char* what,
                     std::size_t longest = std::numeric_limits<std::size_t>::max()) {
    if (change && *change) {
        requireThat(storable(**change) && (*change)->size() <= longest, what, **change);
    }
}

void checkBatch(const nlohmann::json& body) {
    const auto operations = parseBatch(body);
    std::unordered_set<std::int64_t> queueIds;
    for (const auto& operation : operations) {
        // insert reports false for a value already in the set, so queue ids 7 and 7 fail at the
        // second operation.
        requireThat(queueIds.insert(operation.queueId).second, "a queue id came twice");
        requireThat(storableId(operation.transactionId), "accepted transaction id",
                    operation.transactionId);
        const TransactionChanges& changes = operation.changes;
        if (changes.amount) {
            // The lowest 64-bit value, -9223372036854775808, has no positive counterpart, so
            // negating it would overflow.
            requireThat(*changes.amount != std::numeric_limits<std::int64_t>::min(),
                        "accepted an amount without an opposite");
        }
        if (changes.transactionDate) {
            requireThat(isRealDate(*changes.transactionDate), "accepted date",
                        *changes.transactionDate);
        }
        for (const auto* id : {&changes.accountId, &changes.transferPartnerId}) {
            if (*id) {
                requireThat(storableId(**id), "accepted id", **id);
            }
        }
        // These two may be present without a value or with an empty text, and both cases pass. The
        // tests go from the outer optional inwards, so value() is not called on an empty one.
        for (const auto* id : {&changes.transferAccountId, &changes.transferGroupId}) {
            if (*id && **id && !(*id)->value().empty()) {
                requireThat(storableId(***id), "accepted transfer id", ***id);
            }
        }
        // Times are held only to storable text of at most 64 bytes, not to a date format.
        for (const auto* time : {&changes.createdAt, &changes.updatedAt, &changes.deletedAt}) {
            requireStorable(*time, "accepted time text", 64);
        }
        for (const auto* text :
             {&changes.checknumber, &changes.category, &changes.comment, &changes.clr}) {
            requireStorable(*text, "accepted text");
        }
    }
}

void checkEmail(const std::string& email) {
    // Equal first and last positions show there is just one @. The npos test is still needed, as
    // without any @ both searches give npos and compare equal.
    requireThat(email.size() <= 254 && email.find_first_of(" \t\r\n") == std::string::npos &&
                    email.find('@') != std::string::npos && email.find('@') == email.rfind('@'),
                "accepted email", email);
}

// The path and query kinds take the text raw and return early; the others parse it as a JSON
// object first. An unknown kind still gets the parse and the depth check. Refusals leave as
// exceptions for the caller to sort.
void checkRequest(const std::string& kind, const std::string& text) {
    if (kind == "account-path") {
        if (isEntityId(text)) {
            requireThat(storableId(text), "accepted account id in a path", text);
        }
        return;
    }
    if (kind == "since") {
        if (isServerTime(text)) {
            // isRealDate sets no lower bound on the year, so 0000 is excluded here. A text under
            // ten characters fails by its length.
            requireThat(isRealDate(text.substr(0, 10)) && text.substr(0, 4) != "0000",
                        "accepted since", text);
        }
        return;
    }
    const nlohmann::json body = parseRequestObject(text);
    requireThat(depthOf(body) <= maximumRequestDepth, "accepted a body nested too deep");
    if (kind == "batch") {
        checkBatch(body);
    } else if (kind == "account") {
        const AccountRecord account = readAccountRecord(body);
        requireThat(storableId(account.id), "accepted account id", account.id);
    } else if (kind == "login") {
        // The result is dropped: for this kind only the exceptions thrown by the reading matter.
        readLoginRequest(body);
    } else if (kind == "owner-change") {
        const auto request = readOwnerChangeRequest(body);
        if (request.changes.email) {
            checkEmail(*request.changes.email);
        }
        if (request.changes.password) {
            requireThat(!request.changes.password->empty() &&
                            request.changes.password->size() <= 1024,
                        "accepted new password length");
        }
    } else if (kind == "forgot") {
        checkEmail(readForgotPasswordRequest(body));
    } else if (kind == "reset") {
        const auto request = readResetPasswordRequest(body);
        // A text that parse does not take passes here. One it takes must come back unchanged, so a
        // parse that dropped or altered characters would fail.
        if (const auto token = ResetToken::parse(request.token)) {
            requireThat(token->text() == request.token, "token does not read back", request.token);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = inputFields(data, size, 2);
    try {
        checkRequest(fields[0], fields[1]);
    } catch (const InvalidInput&) {
        // The refusal a client gets as 400.
    } catch (const std::exception& error) {
        fuzzFailure("a refusal other than InvalidInput", error.what());
    }
    return 0;
}
