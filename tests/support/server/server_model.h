// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "fake_server.h"
#include "server_rows.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

// The companion server's data in memory, for tests that run many real sync runs against the fake
// server (its script calls answer). Uploads change its rows as the companion server changes them
// (server_rows.h), every row written by one request stamped with that request's tick; a download
// gets every account and transaction written at or after the server time it names, and a new
// server time. Each answer is held for a random 0 to 50 ms drawn from the seed, so that the
// program's steps fall between a test's own steps differently from one answer to the next.
class ServerModel {
public:
    ServerModel(std::string ownerId, std::uint32_t seed);

    // Rows the server holds before the program's first download: a checking account, and a
    // transaction in the download's record form (its balance is the server's to compute).
    void addAccount(const std::string& id, const std::string& name);
    void addTransaction(nlohmann::json record);

    // Answers one request of the program's; runs on the fake server's threads.
    ScriptedAnswer answer(const RecordedRequest& request);

    // Copies of the rows as held now, by id, in the download's record form.
    std::map<std::string, nlohmann::json> accounts() const;
    std::map<std::string, nlohmann::json> transactions() const;

private:
    ScriptedAnswer answerUnlocked(const RecordedRequest& request);
    ScriptedAnswer download(const RecordedRequest& request);
    // The stamp of the next change; every later change and server time gets a later tick.
    ChangeStamp nextStamp();
    std::string serverTimeText(std::int64_t tick);

    const std::string ownerId;
    mutable std::mutex mutex;
    std::mt19937 random;
    std::int64_t clock = 0;
    ServerRows rows;
    std::map<std::string, std::int64_t> handedOutTimes; // server time text -> tick
};
