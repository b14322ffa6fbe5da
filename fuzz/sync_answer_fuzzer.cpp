// SPDX-License-Identifier: GPL-3.0-or-later
// The download answer (accounts and transactions changed on the server), decoded and checked as
// on the worker thread before anything is stored.
// Input: the Content-Type value on the first line, the answer body after it.

#include "fuzz_input.h"
#include "services/sync/api_exception.h"
#include "services/sync/sync_answer_decoding.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {
// The size of a list the decoding accepted: missing and null count as empty.
std::size_t listSize(const nlohmann::json& answer, const char* key) {
    const auto found = answer.find(key);
    return found == answer.end() || found->is_null() ? 0 : found->size();
}

bool isRecordList(const nlohmann::json& answer, const char* key) {
    const auto found = answer.find(key);
    if (found == answer.end() || found->is_null()) {
        return true;
    }
    if (!found->is_array()) {
        return false;
    }
    for (const auto& record : *found) {
        const auto id = record.is_object() ? record.find("id") : record.end();
        if (id == record.end() || !id->is_string()) {
            return false;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = inputFields(data, size, 2);
    const auto decoding = decodeSyncAnswer(QByteArray::fromStdString(fields[1]),
                                           QByteArray::fromStdString(fields[0]));
    requireThat(decoding != nullptr, "no decoding returned");
    if (decoding->error) {
        try {
            std::rethrow_exception(decoding->error);
        } catch (const MalformedAnswerError&) {
        } catch (const GeneralError&) {
        }
        return 0;
    }
    const nlohmann::json& answer = decoding->answer;
    requireThat(answer.is_object(), "accepted answer is not an object",
                [&] { return answer.dump(); });
    requireThat(isRecordList(answer, "accounts") && isRecordList(answer, "transactions"),
                "accepted answer holds a record without a text id", [&] { return answer.dump(); });
    requireThat(decoding->accountCount == listSize(answer, "accounts") &&
                    decoding->transactionCount == listSize(answer, "transactions"),
                "record counts differ from the lists", [&] { return answer.dump(); });
    requireThat(decoding->parseMilliseconds.has_value(), "parse time missing");
    return 0;
}
