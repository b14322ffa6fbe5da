// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <string>

// The answer body as UTF-8 text, read by the character set its "Content-Type" names. Without
// one, "application/json" reads as UTF-8 and anything else as ISO-8859-1; so does a character
// set this platform does not know.
std::string answerText(const QByteArray& body, const QByteArray& contentType);

// The answer text parsed as JSON; a body that is not JSON, or is nested deeper than 64 levels,
// throws MalformedAnswerError.
nlohmann::json parseAnswerJson(const QByteArray& body, const QByteArray& contentType);

// As parseAnswerJson, and the value must be a JSON object (else MalformedAnswerError).
nlohmann::json parseAnswerObject(const QByteArray& body, const QByteArray& contentType);
