#include "services/sync/answer_text.h"

#include "services/sync/api_exception.h"

#include <QStringDecoder>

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
    try {
        return nlohmann::json::parse(answerText(body, contentType));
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
