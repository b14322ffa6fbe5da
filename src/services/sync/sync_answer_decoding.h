// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <cstddef>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

// The download answer decoded on a worker thread. The caller logs and rethrows on the UI thread,
// so no diagnostic line is written from the worker.
struct SyncAnswerDecoding {
    nlohmann::json answer;
    std::optional<long long> parseMilliseconds; // set once the body parsed as JSON
    std::size_t accountCount = 0;
    std::size_t transactionCount = 0;
    std::exception_ptr error; // set when the answer cannot be used
};

// Parses the body and checks its shape: a JSON object (else GeneralError "Invalid sync
// response") whose "accounts" and "transactions", when present and not null, are lists of
// objects with a text "id" and no number outside the 64-bit range (else MalformedAnswerError). Safe
// to run on any thread; never throws. Shared, so the large answer moves to the caller without a
// copy.
std::shared_ptr<SyncAnswerDecoding> decodeSyncAnswer(QByteArray body, QByteArray contentType);
