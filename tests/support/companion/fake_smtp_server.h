// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// A mail relay on 127.0.0.1 speaking just enough SMTP for libcurl, one connection at a time. It
// keeps every mail it accepts and refuses the steps it is told to.
class FakeSmtpServer {
public:
    struct Credentials {
        std::string username;
        std::string password;
    };
    struct Setup {
        // Replies that take the place of the usual success, by command: "MAIL", "RCPT", "DATA",
        // or "." for the end of the message, e.g. {"RCPT", "550 5.1.1 No such user"}.
        std::map<std::string, std::string> refusals;
        // When set, the relay offers AUTH PLAIN and takes mail only after a login with these.
        std::optional<Credentials> login;
        // When set, a connection waits for release() before the relay greets it, as a stuck
        // relay would. (No default member initialiser: Setup is a default argument.)
        bool greetOnlyWhenReleased;
    };
    struct Delivery {
        std::string sender;
        std::vector<std::string> recipients;
        std::string message; // as sent, with the dot-stuffing undone
    };

    explicit FakeSmtpServer(Setup setup = {});
    ~FakeSmtpServer();
    FakeSmtpServer(const FakeSmtpServer&) = delete;
    FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

    std::string url() const { return "smtp://127.0.0.1:" + std::to_string(port); }
    std::vector<Delivery> deliveries() const;
    // Whether a client is connected and waiting for the greeting that release() lets out.
    bool holdingAClient() const;
    void release();

private:
    class Connection;

    void serve();
    void converse(int socket);
    void record(Delivery delivery);
    void waitForRelease();

    Setup setup;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping{false};
    mutable std::mutex mutex;
    std::vector<Delivery> accepted;
    std::condition_variable releasedOrStopping;
    bool released = false;
    bool holding = false;
    std::thread thread;
};
