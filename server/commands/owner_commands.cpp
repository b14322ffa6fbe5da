// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands.h"
#include "core/auth/owners.h"
#include "core/db/migrations.h"
#include "core/db/session.h"
#include "options.h"
#include "password_input.h"

#include <iostream>
#include <stdexcept>

namespace korrowin::server::commands {

using auth::changeOwner;
using auth::createOwner;
using auth::findOwnerByEmail;
using db::applyMigrations;
using db::Session;

// Carries out the two commands that manage account owners from a shell. Both parse their options,
// open a session and bring the schema up to date with applyMigrations before touching owners, so
// they also work on a database the server has not yet used. The new password comes from
// readPasswordFromStdin, which prompts on standard error, so standard output carries just the
// command's result.
int addOwnerCommand(const std::vector<std::string>& arguments) {
    const Options options(arguments, {"database", "email", "username"});
    Session session(options.getOr("database", ""));
    applyMigrations(session.connection());
    const std::string password = readPasswordFromStdin("Password for the new owner: ");
    std::cout << createOwner(session, {.email = options.required("email"),
                                       .username = options.required("username"),
                                       .password = password})
              << std::endl;
    return 0;
}

int resetOwnerPasswordCommand(const std::vector<std::string>& arguments) {
    const Options options(arguments, {"database", "email"});
    Session session(options.getOr("database", ""));
    applyMigrations(session.connection());
    // Looked up before the password is asked for, so an unknown address ends the command without a
    // prompt.
    const auto owner = findOwnerByEmail(session, options.required("email"));
    if (!owner) {
        throw std::invalid_argument("No account owner has that email address");
    }
    const std::string password = readPasswordFromStdin("New password: ");
    // The password is the one field named here; the others keep their defaults.
    changeOwner(session, owner->id, {.password = password});
    std::cout << owner->id << std::endl;
    return 0;
}

} // namespace korrowin::server::commands
