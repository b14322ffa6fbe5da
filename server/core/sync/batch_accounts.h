// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korrowin::server::sync {

// The owner's accounts that a batch names: those it is expected to need are read with one
// statement, any other one when asked for.
class BatchAccounts {
public:
    struct State {
        std::string name;
        bool isDeleted = false;
    };

    BatchAccounts(db::Session& session, pqxx::work& transaction, const std::string& ownerId);
    void load(const std::vector<std::string>& ids);
    // The owner's account with that id, or none when the owner has none.
    const std::optional<State>& find(const std::string& id);

private:
    db::Session& session;
    pqxx::work& transaction;
    const std::string& ownerId;
    std::map<std::string, std::optional<State>> accounts;
};

} // namespace korrowin::server::sync
