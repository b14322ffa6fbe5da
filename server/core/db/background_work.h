// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/mail/mail_sender.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace korrowin::server::db {

// What the server does beside answering requests, on a thread of its own with a database
// connection of its own: it sends queued reset mails (at once when told, and every few seconds
// for what another process or an earlier run left), and drops expired records every ten
// minutes. A request never waits for a mail relay, and the time a request takes never tells
// whether a mail was sent. Failures are reported and the work is tried again on the next round.
class BackgroundWork {
public:
    using Report = std::function<void(const std::string&)>;

    // Sends with `mail` and reports each mail and each failure with `report`; keeps throttle
    // counts for `countsKeptFor` (see removeExpiredRecords). Touches the database only after
    // the first wake-up or poll.
    BackgroundWork(std::string connectionString, mail::MailSender& mail, Report report,
                   std::chrono::seconds countsKeptFor);
    // Stops once a mail in progress is handed over or given up (the relay's time limits).
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // A reset mail was queued.
    void mailQueued();

private:
    void run();

    std::string connectionString;
    mail::MailSender& mail;
    Report report;
    std::chrono::seconds countsKeptFor;
    std::mutex mutex;
    std::condition_variable wake;
    bool mailWaiting = false;
    bool stopping = false;
    std::thread thread;
};

} // namespace korrowin::server::db
