// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_model.h"

#include "common/local_time.h"

#include <cstdio>

namespace {
// Strips the change ticks and returns the bare records by id. These are value copies, so a test
// can go on reading them while later requests change the rows.
std::map<std::string, nlohmann::json> copies(const ServerRows::Rows& rows) {
    std::map<std::string, nlohmann::json> records;
    for (const auto& [id, row] : rows) {
        records.emplace(id, row.record);
    }
    return records;
}

// Deleted rows come along with their is_deleted mark, which is how a deletion reaches the client.
// The array is created explicitly so that no matches give [] and not null.
nlohmann::json changedSince(const ServerRows::Rows& rows, std::int64_t since) {
    nlohmann::json records = nlohmann::json::array();
    for (const auto& [id, row] : rows) {
        if (row.changedAt >= since) {
            records.push_back(row.record);
        }
    }
    return records;
}
} // namespace

ServerModel::ServerModel(std::string ownerId, std::uint32_t seed)
    : ownerId(std::move(ownerId))
    , random(seed) {}

void ServerModel::addAccount(const std::string& id, const std::string& name) {
    std::lock_guard lock(mutex);
    rows.upsertAccount({{"id", id}, {"name", name}, {"account_type", "checking"}}, ownerId,
                       nextStamp());
}

void ServerModel::addTransaction(nlohmann::json record) {
    std::lock_guard lock(mutex);
    rows.addTransaction(std::move(record), nextStamp());
}

std::map<std::string, nlohmann::json> ServerModel::accounts() const {
    std::lock_guard lock(mutex);
    return copies(rows.accounts());
}

std::map<std::string, nlohmann::json> ServerModel::transactions() const {
    std::lock_guard lock(mutex);
    return copies(rows.transactions());
}

// Holds the mutex for the whole request, so concurrent uploads and downloads run one after another
// and a download can't see half a batch. The delay is just recorded in the answer; no time is
// spent sleeping under the lock.
ScriptedAnswer ServerModel::answer(const RecordedRequest& request) {
    std::lock_guard lock(mutex);
    ScriptedAnswer answer;
    // A request without the header gets 401 too, because an empty optional compares unequal to a
    // string.
    if (request.header("X-Account-Owner-Id") != ownerId) {
        answer = ScriptedAnswer::text(401, "unknown account owner");
    } else {
        try {
            answer = answerUnlocked(request);
        } catch (const RefusedUpload& error) {
            answer = ScriptedAnswer::text(400, error.what());
        } catch (const nlohmann::json::exception& error) {
            answer = ScriptedAnswer::text(400, error.what());
        }
    }
    // Drawn for refusals as well, with 0 and 50 both included. The draw changes the generator's
    // state, so it must stay under the lock.
    answer.delay = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 50)(random));
    return answer;
}

// Expects the caller to hold the mutex, which is not recursive: calling accounts() or
// transactions() from here would lock it twice.
ScriptedAnswer ServerModel::answerUnlocked(const RecordedRequest& request) {
    const std::string route = request.method + " " + request.path();
    if (route == "GET /sync") {
        return download(request);
    }
    if (route == "POST /account") {
        rows.upsertAccount(nlohmann::json::parse(request.body), ownerId, nextStamp());
        return ScriptedAnswer::json(nlohmann::json::object());
    }
    if (route == "POST /sync/transactions/batch") {
        const auto operations = nlohmann::json::parse(request.body).at("operations");
        const auto recalculated = rows.applyBatch(operations, nextStamp());
        nlohmann::json processed = nlohmann::json::array();
        // Queue ids are echoed in upload order, including those of deletes that found nothing to
        // change.
        for (const auto& operation : operations) {
            processed.push_back(operation.at("queue_id"));
        }
        return ScriptedAnswer::json({{"status", "ok"},
                                     {"processed_queue_ids", processed},
                                     {"recalculated_accounts", recalculated}});
    }
    return ScriptedAnswer::text(404, "no route " + route);
}

ScriptedAnswer ServerModel::download(const RecordedRequest& request) {
    std::int64_t since = 0;
    const auto query = request.target.find('?');
    if (query != std::string::npos) {
        const std::string prefix = "since=";
        const std::string parameter = request.target.substr(query + 1);
        // Everything after "since=" is looked up as one text, so a second parameter or a
        // percent-encoded colon leads to 400.
        const auto known = parameter.starts_with(prefix)
                               ? handedOutTimes.find(parameter.substr(prefix.size()))
                               : handedOutTimes.end();
        if (known == handedOutTimes.end()) {
            return ScriptedAnswer::text(400, "\"since\" is not a time this server gave out");
        }
        since = known->second;
    }
    // Takes a tick of its own: with rows written at tick 2 and this download at 3, the next upload
    // gets 4 or later, so the time handed out here selects just the later changes.
    const std::int64_t now = nextStamp().tick;
    return ScriptedAnswer::json({{"accounts", changedSince(rows.accounts(), since)},
                                 {"transactions", changedSince(rows.transactions(), since)},
                                 {"server_time", serverTimeText(now)}});
}

ChangeStamp ServerModel::nextStamp() {
    return {.tick = ++clock, .rowTime = localTimestampNow()};
}

// A time in the form the companion server hands out, one microsecond per tick after midnight.
std::string ServerModel::serverTimeText(std::int64_t tick) {
    // Tick 3,661,000,005 is 3661 seconds and 5 microseconds, giving 01:01:01.000005.
    const std::int64_t seconds = tick / 1'000'000;
    char text[40];
    std::snprintf(text, sizeof text, "2024-06-01T%02lld:%02lld:%02lld.%06lldZ",
                  static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                  static_cast<long long>(seconds % 60), static_cast<long long>(tick % 1'000'000));
    handedOutTimes.emplace(text, tick);
    return text;
}
