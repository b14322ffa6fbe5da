// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/db/background_work.h"

#include "core/db/housekeeping.h"
#include "core/db/session.h"
#include "core/mail/reset_mail_queue.h"

#include <memory>

namespace korrowin::server::db {

using mail::MailSender;
using mail::sendQueuedResetMails;

namespace {
// Runs a loop on its own thread that sleeps until mail is announced, the poll interval passes or
// the object is destroyed, then sends queued mails and, when due, tidies the database. The two
// flags are shared with other threads and guarded by the mutex; the session belongs to the loop
// alone.
constexpr auto mailPollInterval = std::chrono::seconds(5);
constexpr auto tidyInterval = std::chrono::minutes(10);
} // namespace

// The thread is the last member declared, so the others are ready before run starts to use them.
BackgroundWork::BackgroundWork(std::string connectionString, MailSender& mail, Report report,
                               std::chrono::seconds countsKeptFor)
    : connectionString(std::move(connectionString))
    , mail(mail)
    , report(std::move(report))
    , countsKeptFor(countsKeptFor)
    , thread([this] { run(); }) {}

BackgroundWork::~BackgroundWork() {
    {
        // Set under the lock, so the change cannot slip in between the loop's test of the flag and
        // its sleep.
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_one();
    thread.join();
}

void BackgroundWork::mailQueued() {
    {
        const std::lock_guard lock(mutex);
        mailWaiting = true;
    }
    wake.notify_one();
}

void BackgroundWork::run() {
    std::unique_ptr<Session> session;
    auto nextTidy = std::chrono::steady_clock::now() + tidyInterval;
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait_for(lock, mailPollInterval, [this] { return stopping || mailWaiting; });
        if (stopping) {
            return;
        }
        // Cleared before the work starts: mail announced during the work sets it again, and the
        // next wait returns at once.
        mailWaiting = false;
        const bool tidy = std::chrono::steady_clock::now() >= nextTidy;
        if (tidy) {
            nextTidy += tidyInterval;
        }
        // Released during the slow work, so that mailQueued does not hold up its caller.
        lock.unlock();
        try {
            if (!session || !session->connection().is_open()) {
                session = std::make_unique<Session>(connectionString);
            }
            sendQueuedResetMails(*session, mail, report);
            if (tidy) {
                removeExpiredRecords(*session, countsKeptFor);
            }
        } catch (const std::exception& error) {
            // Dropping the session makes the next round open a new connection.
            session.reset();
            report(std::string("background work failed: ") + error.what());
        }
        lock.lock();
    }
}

} // namespace korrowin::server::db
