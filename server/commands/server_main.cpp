// SPDX-License-Identifier: GPL-3.0-or-later

#include "commands.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

using korrowin::server::commands::addOwnerCommand;
using korrowin::server::commands::resetOwnerPasswordCommand;
using korrowin::server::commands::serveCommand;

namespace {
// Entry point of the server program: picks a command by the first argument, hands it the remaining
// ones and returns its result as the exit code. A missing or unknown command prints this text to
// standard error and exits with 2. An exception derived from std::exception that leaves a command
// becomes one line on standard error and exit code 1, so the commands report failure by throwing.
// A new command needs an entry here as well as a branch in main.
constexpr const char* usage =
    "Usage:\n"
    "  korrowin-server serve [--database URL] [--listen HOST] [--port N]\n"
    "                        [--cert FILE --key FILE] [--outbox DIR] [--mail-from ADDRESS]\n"
    "                        [--smtp-url URL [--smtp-user NAME [--smtp-password-file FILE]]]\n"
    "                        [--max-body-bytes N] [--threads N] [--credential-key-file FILE]\n"
    "                        [--trusted-proxy ADDRESS]...\n"
    "  korrowin-server add-owner [--database URL] --email E --username U\n"
    "  korrowin-server reset-owner-password [--database URL] --email E\n"
    "Passwords are read from standard input. Without --database the PG* environment\n"
    "variables of libpq name the database. Without --cert and --key the server speaks plain\n"
    "HTTP, which it allows only on a loopback address behind a TLS-terminating proxy.\n"
    "Reset mails go to the SMTP relay of --smtp-url (smtps://, or smtp:// with STARTTLS)\n"
    "when given, else into the --outbox folder. The relay password is read from\n"
    "--smtp-password-file or the KORROWIN_SMTP_PASSWORD variable, never from the command line.\n"
    "Processes given the same --credential-key-file (32 bytes or more of secret) share the\n"
    "cache of checked passwords kept in the database.\n"
    "Connections from a --trusted-proxy address must open with a PROXY protocol header\n"
    "(HAProxy's send-proxy or send-proxy-v2), whose client address throttles and logs see.\n";
}

int main(int argc, char** argv) {
    // Skips the program name: "korrowin-server add-owner --email E" gives {"add-owner", "--email",
    // "E"}, so the command is "add-owner" and its arguments are {"--email", "E"}.
    const std::vector<std::string> all(argv + 1, argv + argc);
    // Has to precede front() and begin() + 1 below, which are undefined on an empty vector.
    if (all.empty()) {
        std::cerr << usage;
        return 2;
    }
    const std::string command = all.front();
    const std::vector<std::string> arguments(all.begin() + 1, all.end());
    try {
        if (command == "serve") {
            return serveCommand(arguments);
        }
        if (command == "add-owner") {
            return addOwnerCommand(arguments);
        }
        if (command == "reset-owner-password") {
            return resetOwnerPasswordCommand(arguments);
        }
        std::cerr << usage;
        return 2;
    } catch (const std::exception& error) {
        // The returns inside the try block run the command there, so its exceptions arrive here
        // after its locals, such as an open session, have been destroyed.
        std::cerr << "korrowin-server: " << error.what() << '\n';
        return 1;
    }
}
