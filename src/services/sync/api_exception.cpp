// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/api_exception.h"

namespace {
// With message "Failed", status 500 and body "busy" the result is "Failed, status=500, body=busy".
// A missing status or body leaves no trace of its label.
std::string joinTextForm(const std::string& message, const std::optional<int>& status,
                         const std::optional<std::string>& body) {
    std::string text = message;
    if (status) {
        text += ", status=" + std::to_string(*status);
    }
    if (body && !body->empty()) {
        text += ", body=" + *body;
    }
    return text;
}
} // namespace

// textForm is declared last, so the three members it is joined from are already filled. The
// message and body parameters are moved from by then and must not be read here.
ApiException::ApiException(std::string message, std::optional<int> status,
                           std::optional<std::string> body)
    : messageText(std::move(message))
    , statusCode(status)
    , bodyText(std::move(body))
    , textForm(joinTextForm(messageText, statusCode, bodyText)) {}

TransportError::TransportError(QNetworkReply::NetworkError code, const std::string& message)
    : std::runtime_error(message)
    , errorCode(code) {}

TransportError TransportError::timeout(int seconds) {
    return {QNetworkReply::TimeoutError, "Timed out: no complete answer from the server within " +
                                             std::to_string(seconds) + " seconds"};
}

// Carries the same error code as timeout(), so isTimeout() is true for both and only the message
// tells them apart.
TransportError TransportError::idle(int seconds) {
    return {QNetworkReply::TimeoutError,
            "Timed out: no data from the server for " + std::to_string(seconds) + " seconds"};
}
