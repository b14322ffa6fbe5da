// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/answer_text.h"

#include "services/sync/api_exception.h"

#include <QStringDecoder>
#include <algorithm>
#include <string>
#include <string_view>

namespace {
struct MediaType {
    QByteArray essence; // type/subtype, lower case
    QByteArray charset; // lower case, empty when not named
};

MediaType parseMediaType(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    MediaType media{.essence = parts.value(0).trimmed().toLower(), .charset = {}};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        media.charset = value.toLower();
    }
    return media;
}

bool isUtf8(const QByteArray& charset) {
    return charset == "utf-8" || charset == "utf8";
}

std::string latin1ToUtf8(const QByteArray& body) {
    return QString::fromLatin1(body).toStdString();
}

// Far deeper than any answer of the server. Writing a value out as text (into the store or a
// message) recurses once per level, so an answer nested a hundred thousand levels deep would
// overflow the stack long after it was read.
constexpr int maximumAnswerDepth = 64;

// The deepest nesting of arrays and objects in JSON text; brackets inside strings do not count.
// One pass over the text: the reader's own per-value hook made a large download ten times
// slower to read.
int nestingDepth(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char character : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (character == '\\') {
                escaped = true;
            } else if (character == '"') {
                inString = false;
            }
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (character == ']' || character == '}') {
            --depth;
        }
    }
    return deepest;
}
} // namespace

std::string answerText(const QByteArray& body, const QByteArray& contentType) {
    const MediaType media = parseMediaType(contentType);
    if (media.charset.isEmpty()) {
        return media.essence == "application/json" ? body.toStdString() : latin1ToUtf8(body);
    }
    if (isUtf8(media.charset)) {
        return body.toStdString();
    }
    QStringDecoder decoder(media.charset.constData());
    if (!decoder.isValid()) {
        return latin1ToUtf8(body);
    }
    const QString text = decoder.decode(body);
    return text.toStdString();
}

nlohmann::json parseAnswerJson(const QByteArray& body, const QByteArray& contentType) {
    const std::string text = answerText(body, contentType);
    if (nestingDepth(text) > maximumAnswerDepth) {
        throw MalformedAnswerError("The server's answer is nested deeper than " +
                                   std::to_string(maximumAnswerDepth) + " levels");
    }
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        // A syntax error, or a number beyond a double's range (1e400), which the reader reports
        // as out_of_range instead.
        throw MalformedAnswerError(std::string("The server's answer is not valid JSON: ") +
                                   error.what());
    }
}

nlohmann::json parseAnswerObject(const QByteArray& body, const QByteArray& contentType) {
    nlohmann::json value = parseAnswerJson(body, contentType);
    if (!value.is_object()) {
        throw MalformedAnswerError(std::string("The server's answer is not a JSON object but ") +
                                   value.type_name());
    }
    return value;
}
