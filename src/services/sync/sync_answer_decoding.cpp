// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/sync_answer_decoding.h"

#include "common/json_number.h"
#include "services/sync/answer_text.h"
#include "services/sync/api_exception.h"

#include <QElapsedTimer>
#include <string>

namespace {
// Counts the records of a list; a missing or null list counts as empty.
std::size_t checkedRecordCount(const nlohmann::json& answer, const char* key) {
    const auto found = answer.find(key);
    if (found == answer.end() || found->is_null()) {
        return 0;
    }
    if (!found->is_array()) {
        throw MalformedAnswerError(std::string("Invalid sync response: \"") + key +
                                   "\" is not a list");
    }
    for (std::size_t index = 0; index < found->size(); ++index) {
        const auto& record = (*found)[index];
        const auto id = record.is_object() ? record.find("id") : record.end();
        // The order of the tests matters: id is dereferenced only once the record is known to be
        // an object that has the key. A record such as {"id": 7} gets as far as the last test and
        // is refused there.
        if (!record.is_object() || id == record.end() || !id->is_string()) {
            throw MalformedAnswerError(std::string("Invalid sync response: \"") + key +
                                       "\" record " + std::to_string(index) +
                                       " is not an object with a text \"id\"");
        }
        // Checked here, before anything is written: found by the store in a later chunk, it
        // would leave the earlier chunks written.
        if (const auto outside = keyOfNumberOutsideInt64(record)) {
            throw MalformedAnswerError(std::string("Invalid sync response: \"") + key +
                                       "\" record " + std::to_string(index) + " has \"" + *outside +
                                       "\" outside the 64-bit range");
        }
    }
    return found->size();
}
} // namespace

std::shared_ptr<SyncAnswerDecoding> decodeSyncAnswer(QByteArray body, QByteArray contentType) {
    auto decoding = std::make_shared<SyncAnswerDecoding>();
    try {
        QElapsedTimer stopwatch;
        stopwatch.start();
        decoding->answer = parseAnswerJson(body, contentType);
        // Set between the parse and the shape checks: JSON of the wrong shape still reports its
        // parse time, while a body that does not parse leaves it empty.
        decoding->parseMilliseconds = stopwatch.elapsed();
        if (!decoding->answer.is_object()) {
            throw GeneralError("Invalid sync response");
        }
        decoding->accountCount = checkedRecordCount(decoding->answer, "accounts");
        decoding->transactionCount = checkedRecordCount(decoding->answer, "transactions");
    } catch (...) {
        // Holding the current exception keeps its exact type for the caller's rethrow. The answer
        // and the account count may already be filled in by then, for example when only
        // "transactions" is malformed, so error has to be looked at before the other members are
        // used.
        decoding->error = std::current_exception();
    }
    return decoding;
}
