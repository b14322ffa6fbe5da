// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands.h"
#include "core/migrations.h"
#include "core/owners.h"
#include "core/session.h"
#include "options.h"
#include "password_input.h"

#include <iostream>
#include <stdexcept>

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
    const auto owner = findOwnerByEmail(session, options.required("email"));
    if (!owner) {
        throw std::invalid_argument("No account owner has that email address");
    }
    const std::string password = readPasswordFromStdin("New password: ");
    changeOwner(session, owner->id, {.password = password});
    std::cout << owner->id << std::endl;
    return 0;
}
