// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/outbox.h"

#include "core/sodium_init.h"

#include <chrono>
#include <fstream>
#include <sodium.h>
#include <stdexcept>

namespace {
// Writes each mail to a file of its own under a name made from the time and a random number. The
// text goes to a ".tmp" file first, which is renamed to ".eml" when done, so a reader should pick
// up only ".eml" files.
std::string uniqueName() {
    requireSodium();
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return std::to_string(micros) + "-" + std::to_string(randombytes_random());
}
} // namespace

Outbox::Outbox(std::filesystem::path folder, std::string sender)
    : directory(std::move(folder))
    , sender(std::move(sender)) {
    std::filesystem::create_directories(directory);
}

void Outbox::send(const MailMessage& message) {
    const std::string text = mailText(message, sender);
    const std::string name = uniqueName();
    const auto partial = directory / (name + ".tmp");
    const auto complete = directory / (name + ".eml");
    {
        std::ofstream file(partial, std::ios::binary);
        file << text;
        // A failed open or write leaves the stream in a failed state, so this one check covers
        // them too.
        if (!file.flush()) {
            throw std::runtime_error("The mail could not be written to the outbox");
        }
    }
    std::filesystem::permissions(partial, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_write);
    // Both names are in the same folder, so the rename moves no data.
    std::filesystem::rename(partial, complete);
}
