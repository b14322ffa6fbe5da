// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/db/session.h"

#include <optional>
#include <string>
#include <string_view>

namespace korrowin::server::auth {

struct StoredOwner {
    std::string id;
    std::string username;
    std::string email;
    std::string passwordHash;
};

struct NewOwner {
    std::string email;
    std::string username;
    std::string password;
};

// What a PUT of the current user asks for; none leaves a value unchanged.
struct OwnerChanges {
    std::optional<std::string> username;
    std::optional<std::string> email;
    std::optional<std::string> password;
};

// Creates an owner with a new version-4 UUID and returns it. E-mail addresses are kept trimmed
// and in PostgreSQL's lower case, and are unique: a taken one raises Conflict, a malformed one
// InvalidInput.
std::string createOwner(db::Session& session, const NewOwner& owner);

std::optional<StoredOwner> findOwner(db::Session& session, const std::string& id);
// Compares as the unique index does: trimmed, in PostgreSQL's lower case.
std::optional<StoredOwner> findOwnerByEmail(db::Session& session, const std::string& email);
// The same within a transaction the caller holds.
std::optional<StoredOwner> findOwnerByEmail(db::Session& session,
                                            pqxx::transaction_base& transaction,
                                            const std::string& email);

// A changed password or address also voids every reset token of the owner: a token mailed
// earlier, perhaps to an address the owner no longer has, must not undo the change.
void changeOwner(db::Session& session, const std::string& id, const OwnerChanges& changes);

// The checks every new value passes, each raising InvalidInput with a reason for the owner.
// The address comes back trimmed, the user name trimmed.
std::string checkedEmail(std::string_view email);
std::string checkedUsername(std::string_view username);
void checkNewPassword(std::string_view password);

} // namespace korrowin::server::auth
