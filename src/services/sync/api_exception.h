// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "common/error_text.h"

#include <QNetworkReply>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

// The failure of the transaction batch call: what went wrong and, when the server answered, its
// status code and answer body.
class ApiException : public std::exception {
public:
    explicit ApiException(std::string message, std::optional<int> status = std::nullopt,
                          std::optional<std::string> body = std::nullopt);

    const std::string& message() const { return messageText; }
    const std::optional<int>& status() const { return statusCode; }
    const std::optional<std::string>& body() const { return bodyText; }

    // "<message>[, status=<code>][, body=<body>]"; the body part only when it is not empty.
    const std::string& text() const { return textForm; }
    const char* what() const noexcept override { return textForm.c_str(); }

private:
    std::string messageText;
    std::optional<int> statusCode;
    std::optional<std::string> bodyText;
    std::string textForm;
};

// The stored server address is not one requests may go to; raised before anything is sent.
class InvalidServerAddress : public GeneralError {
public:
    using GeneralError::GeneralError;
};

// The request never got a complete answer: no connection, a failed TLS handshake or certificate
// check, a connection dropped mid-answer, or no answer within the call's time limit.
class TransportError : public std::runtime_error {
public:
    TransportError(QNetworkReply::NetworkError code, const std::string& message);
    // No complete answer within the call's time limit.
    static TransportError timeout(int seconds);
    // No data at all for that long.
    static TransportError idle(int seconds);

    QNetworkReply::NetworkError code() const { return errorCode; }
    bool isTimeout() const { return errorCode == QNetworkReply::TimeoutError; }

private:
    QNetworkReply::NetworkError errorCode;
};

// The server answered, but not in the form the call reads: a body that is not JSON, or a value of
// the wrong kind where the program relies on one.
class MalformedAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
