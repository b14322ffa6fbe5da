// SPDX-License-Identifier: GPL-3.0-or-later

#include "server_process.h"

#include <csignal>
#include <fcntl.h>
#include <regex>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

// Runs the server executable as a child process and tells the tests which port it took. The
// constructor gives the child a pipe as its stderr, starts it, and reads the pipe until the line
// that names the port, so port is valid once construction succeeds. The destructor asks the child
// to end with SIGTERM and waits for it.
extern char** environ;

namespace {
// The pointers borrow from texts, which must therefore outlive their use, and the last one is the
// null that ends argv and envp lists.
std::vector<char*> nullTerminated(const std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (const auto& text : texts) {
        pointers.push_back(const_cast<char*>(text.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}
} // namespace

ServerProcess::ServerProcess(const std::string& databaseUrl, const TlsFiles& tls,
                             const std::filesystem::path& outbox,
                             const std::vector<std::string>& moreOptions,
                             const std::vector<std::string>& moreVariables) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments{KORROWIN_SERVER_EXECUTABLE,
                                       "serve",
                                       "--database",
                                       databaseUrl,
                                       "--listen",
                                       "127.0.0.1",
                                       "--port",
                                       "0",
                                       "--cert",
                                       tls.certificate.string(),
                                       "--key",
                                       tls.key.string(),
                                       "--outbox",
                                       outbox.string()};
    arguments.insert(arguments.end(), moreOptions.begin(), moreOptions.end());
    // Added variables go first, so a lookup that scans from the front finds them before an
    // inherited one of the same name.
    std::vector<std::string> environment(moreVariables);
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    const int spawned =
        posix_spawn(&pid, KORROWIN_SERVER_EXECUTABLE, &actions, nullptr,
                    nullTerminated(arguments).data(), nullTerminated(environment).data());
    // The parent's copy of the write end must close as well: while it is open, a child that dies
    // early never brings fgets to end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        throw std::runtime_error("Cannot start " KORROWIN_SERVER_EXECUTABLE);
    }
    errors = ::fdopen(pipeEnds[0], "r");
    char line[512];
    static const std::regex listening(R"(listening on https://127\.0\.0\.1:(\d+))");
    while (std::fgets(line, sizeof line, errors) != nullptr) {
        std::cmatch match;
        if (std::regex_search(line, match, listening)) {
            port = std::stoi(match[1].str());
            return;
        }
    }
    throw std::runtime_error("The server process ended before listening");
}

ServerProcess::~ServerProcess() {
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Closed only after the wait, so a child that still logs while stopping has a reader.
    std::fclose(errors);
}
