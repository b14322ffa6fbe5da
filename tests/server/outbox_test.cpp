// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/mail/outbox.h"

#include "server_fixture.h"

#include <csignal>
#include <sys/resource.h>

using korrowin::server::mail::MailMessage;
using korrowin::server::mail::Outbox;
using korrowin::server::mail::passwordResetMail;

namespace {
constexpr auto othersMayAccess =
    std::filesystem::perms::group_all | std::filesystem::perms::others_all;

bool privateToTheServer(const std::filesystem::path& path) {
    return (std::filesystem::status(path).permissions() & othersMayAccess) ==
           std::filesystem::perms::none;
}

// Files may grow to `bytes` while it lives; a longer write fails with EFBIG instead of ending
// the process with SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{.rlim_cur = bytes, .rlim_max = saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
};
} // namespace

// Reset mails carry tokens that take over an account: no other user of the machine may read
// them, not even for the moment between writing a file and restricting it.
TEST(OutboxTest, MailIsNeverReadableByOtherUsers) {
    const auto folder = std::filesystem::temp_directory_path() / ("korrowin-outbox-" + newId());
    const auto outbox = folder / "outbox";
    const MailMessage mail =
        passwordResetMail("owner@example.org", "owner", newId() + "." + std::string(64, 'a'));
    {
        Outbox sender(outbox, "Korrowin <no-reply@example.org>");
        EXPECT_TRUE(privateToTheServer(outbox));
        sender.send(mail);
        const FileSizeLimit tooSmallForAMail(64);
        EXPECT_ANY_THROW(sender.send(mail));
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(outbox)) {
        EXPECT_TRUE(privateToTheServer(entry.path())) << entry.path();
        ++files;
    }
    EXPECT_GE(files, 1u);
    std::filesystem::remove_all(folder);
}
