// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/session.h"

#include <optional>
#include <string>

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
// and in lower case, and are unique: a taken one raises Conflict, a malformed one InvalidInput.
std::string createOwner(Session& session, const NewOwner& owner);

std::optional<StoredOwner> findOwner(Session& session, const std::string& id);
std::optional<StoredOwner> findOwnerByEmail(Session& session, const std::string& email);

void changeOwner(Session& session, const std::string& id, const OwnerChanges& changes);

// Trimmed and lower-cased, the form in which addresses are stored and compared.
std::string normalizedEmail(const std::string& email);
