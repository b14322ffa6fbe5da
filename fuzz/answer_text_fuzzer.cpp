// SPDX-License-Identifier: GPL-3.0-or-later
// Server answers read by the character set their Content-Type names, then parsed as JSON.
// Input: the Content-Type value on the first line, the answer body after it.

#include "fuzz_input.h"
#include "services/sync/answer_text.h"
#include "services/sync/api_exception.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace {
bool isValidUtf8(const std::string& text) {
    const QString decoded = QString::fromUtf8(text);
    return decoded.toUtf8() == QByteArray::fromStdString(text);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto fields = inputFields(data, size, 2);
    const QByteArray contentType = QByteArray::fromStdString(fields[0]);
    const QByteArray body = QByteArray::fromStdString(fields[1]);

    // A UTF-8 answer passes through as it is; any text that was decoded from another character
    // set is handed on as UTF-8, which the JSON reader takes for granted.
    const std::string text = answerText(body, contentType);
    requireThat(text == fields[1] || isValidUtf8(text), "decoded answer text is not UTF-8", text);

    try {
        const nlohmann::json value = parseAnswerObject(body, contentType);
        requireThat(value.is_object(), "parseAnswerObject returned no object");
        // Values of an answer end up in messages and in the store as JSON text.
        (void)value.dump();
    } catch (const MalformedAnswerError&) {
        // Not JSON, or not an object: the caller reports it.
    }
    return 0;
}
