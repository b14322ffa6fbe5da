// SPDX-License-Identifier: GPL-3.0-or-later

#include "replicated_setup.h"

#include "import/random_uuid.h"

#include <cstdint>
#include <netinet/in.h>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
bool canListenOn(int port) {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool free = ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return free;
}

// HAProxy needs a fixed port and the servers the two after it. Below the kernel's range for
// ephemeral ports, so that no other test's client connection takes one meanwhile.
int freePortTriple() {
    std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<int> base(20000, 29990);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int port = base(random);
        if (canListenOn(port) && canListenOn(port + 1) && canListenOn(port + 2)) {
            return port;
        }
    }
    throw std::runtime_error("No three free ports in a row between 20000 and 30000");
}
// Memory when there is room: nothing of the setup must outlive the test, and taking the few
// thousand files of its two clusters off the disk again took seconds.
std::filesystem::path roomForTheSetup() {
    const std::filesystem::path memory = "/dev/shm";
    std::error_code unknown;
    const auto space = std::filesystem::space(memory, unknown);
    constexpr std::uintmax_t needed = std::uintmax_t{1} << 30;
    return !unknown && space.available >= needed ? memory : std::filesystem::temp_directory_path();
}
} // namespace

ReplicatedSetup::ReplicatedSetup()
    : folder(roomForTheSetup() / ("korrowin-failover-" + randomUuid()))
    , haproxyPort(freePortTriple()) {
    run({"start", "--server", KORROWIN_SERVER_EXECUTABLE, "--port", std::to_string(haproxyPort)});
}

ReplicatedSetup::~ReplicatedSetup() {
    try {
        run({"stop"});
    } catch (const std::exception&) {
        // Whatever still runs is found by the removal below failing, or by the next test run.
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string ReplicatedSetup::databaseUrl(const std::string& name) const {
    return "host=" + (folder / name).string() + " port=5432 user=postgres dbname=korrowin";
}

void ReplicatedSetup::killServer(int number) {
    run({"kill-server", std::to_string(number)});
}

void ReplicatedSetup::startServer(int number) {
    run({"start-server", std::to_string(number)});
}

void ReplicatedSetup::killDatabase(const std::string& name) {
    run({"kill-database", name});
}

void ReplicatedSetup::freezeDatabase(const std::string& name) {
    run({"freeze", name});
}

void ReplicatedSetup::thawDatabase(const std::string& name) {
    run({"thaw", name});
}

void ReplicatedSetup::promote(const std::string& name) {
    run({"promote", name});
}

void ReplicatedSetup::run(const std::vector<std::string>& arguments) const {
    std::vector<std::string> command{KORROWIN_REPLICATED_SERVER_SCRIPT, arguments.front(), "--data",
                                     folder.string()};
    command.insert(command.end(), arguments.begin() + 1, arguments.end());
    std::vector<char*> argv;
    for (auto& argument : command) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        throw std::runtime_error("Cannot run " + command.front());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("replicated-server " + arguments.front() + " failed");
    }
}
