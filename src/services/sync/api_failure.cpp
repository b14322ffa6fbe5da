// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/api_failure.h"

#include "services/sync/api_exception.h"

namespace {

ApiFailureKind kindOfStatus(int status) {
    // What the server answers for a wrong password: 401 at the login test and for the owner's
    // headers, 403 for a wrong current password.
    if (status == 401 || status == 403) {
        return ApiFailureKind::refused;
    }
    if (status == 429) {
        return ApiFailureKind::throttled;
    }
    if (status >= 500 && status <= 599) {
        return ApiFailureKind::server;
    }
    return ApiFailureKind::declined;
}

} // namespace

ApiFailureKind classifyApiFailure(const std::exception& error) {
    if (dynamic_cast<const TransportError*>(&error) != nullptr) {
        return ApiFailureKind::transport;
    }
    if (dynamic_cast<const InvalidServerAddress*>(&error) != nullptr) {
        return ApiFailureKind::serverAddress;
    }
    if (dynamic_cast<const MalformedAnswerError*>(&error) != nullptr) {
        return ApiFailureKind::server;
    }
    if (const auto* batch = dynamic_cast<const ApiException*>(&error)) {
        // Without a status it is an answer that could not be read.
        return batch->status() ? kindOfStatus(*batch->status()) : ApiFailureKind::server;
    }
    if (const auto* general = dynamic_cast<const GeneralError*>(&error);
        general != nullptr && general->status()) {
        return kindOfStatus(*general->status());
    }
    return ApiFailureKind::other;
}

std::string ownerFlowFailureMessage(OwnerFlow flow, const std::exception& error) {
    return ownerFlowFailureMessage(flow, classifyApiFailure(error), errorText(error));
}
