// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/mail/outbox.h"

#include "core/common/sodium_init.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sodium.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace korrowin::server::mail {

using common::requireSodium;

namespace {
std::string uniqueName() {
    requireSodium();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return std::to_string(micros) + "-" + std::to_string(randombytes_random());
}

// Writes the text into a new file that only the server's user may read, from its first byte.
void writePrivateFile(const std::filesystem::path& path, const std::string& text) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (file < 0) {
        throw std::system_error(errno, std::generic_category(), "The outbox file cannot be made");
    }
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t result = ::write(file, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            const int error = errno;
            ::close(file);
            std::filesystem::remove(path);
            throw std::system_error(error, std::generic_category(),
                                    "The mail could not be written to the outbox");
        }
        written += static_cast<std::size_t>(result);
    }
    if (::close(file) != 0) {
        std::filesystem::remove(path);
        throw std::runtime_error("The mail could not be written to the outbox");
    }
}
} // namespace

Outbox::Outbox(std::filesystem::path folder, std::string sender)
    : directory(std::move(folder))
    , sender(std::move(sender)) {
    // A folder the server makes is its own alone; one the operator made keeps its permissions,
    // so that a mail transfer agent of another user can be let in.
    if (std::filesystem::create_directories(directory)) {
        std::filesystem::permissions(directory, std::filesystem::perms::owner_all);
    }
}

void Outbox::send(const MailMessage& message) {
    const std::string text = mailText(message, sender);
    const std::string name = uniqueName();
    const auto partial = directory / (name + ".tmp");
    writePrivateFile(partial, text);
    std::filesystem::rename(partial, directory / (name + ".eml"));
}

} // namespace korrowin::server::mail
