// SPDX-License-Identifier: GPL-3.0-or-later

#include "fake_smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

// Lines in and replies out on one accepted socket.
class FakeSmtpServer::Connection {
public:
    explicit Connection(int socket)
        : socket(socket) {
        // A client that stays silent for 10 seconds makes recv fail, and line() then reports it as
        // gone. Without this limit the serving thread, and the destructor that joins it, could
        // wait on that client forever.
        const timeval timeout{.tv_sec = 10, .tv_usec = 0};
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Connection() { ::close(socket); }

    // The next line without its CRLF; none once the client is gone.
    std::optional<std::string> line() {
        // One recv may bring part of a line or several lines. What follows the first CRLF stays in
        // pending for the next call: after "DATA\r\nHel" the call returns DATA and keeps Hel.
        while (true) {
            if (const auto end = pending.find("\r\n"); end != std::string::npos) {
                std::string text = pending.substr(0, end);
                pending.erase(0, end + 2);
                return text;
            }
            char buffer[4096];
            const ssize_t received = ::recv(socket, buffer, sizeof buffer, 0);
            if (received <= 0) {
                return std::nullopt;
            }
            pending.append(buffer, static_cast<std::size_t>(received));
        }
    }

    // Adds the final CRLF only; a multi-line reply brings the CRLFs between its lines itself.
    // MSG_NOSIGNAL makes a write to a client that has gone fail quietly instead of raising
    // SIGPIPE.
    void reply(const std::string& text) {
        const std::string line = text + "\r\n";
        ::send(socket, line.data(), line.size(), MSG_NOSIGNAL);
    }

private:
    int socket;
    std::string pending;
};

namespace {
// The text between the angle brackets of "MAIL FROM:<a@b> SIZE=10".
std::string bracketed(const std::string& line) {
    // Both "<>" and a line without brackets give an empty string.
    const auto open = line.find('<');
    const auto close = line.find('>', open);
    return open == std::string::npos || close == std::string::npos
               ? ""
               : line.substr(open + 1, close - open - 1);
}

// AUTH PLAIN carries "authzid NUL username NUL password" in base64.
std::optional<FakeSmtpServer::Credentials> plainCredentials(const std::string& base64) {
    // Base64 never decodes to more bytes than it has characters, so the buffer is large enough;
    // length receives the real size.
    std::string decoded(base64.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(),
                          base64.data(), base64.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0) {
        return std::nullopt;
    }
    decoded.resize(length);
    const auto first = decoded.find('\0');
    // Writing NUL as |, "|bob|pw" has them at 0 and 4, so the username is the 3 characters from 1
    // and the password the rest from 5. Without a NUL, first + 1 wraps to 0 and this search finds
    // nothing either.
    const auto second = decoded.find('\0', first + 1);
    if (first == std::string::npos || second == std::string::npos) {
        return std::nullopt;
    }
    return FakeSmtpServer::Credentials{decoded.substr(first + 1, second - first - 1),
                                       decoded.substr(second + 1)};
}
} // namespace

FakeSmtpServer::FakeSmtpServer(Setup setup)
    : setup(std::move(setup)) {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium cannot be initialised");
    }
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, so the system picks a free one, and getsockname writes it back into the
    // same address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, 4) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("The fake SMTP server cannot listen");
    }
    port = ntohs(address.sin_port);
    // Started last, because serve() uses the listener and the setup at once.
    thread = std::thread([this] { serve(); });
}

FakeSmtpServer::~FakeSmtpServer() {
    {
        // Setting the flag under the mutex means waitForRelease cannot check it, miss the change
        // and then sleep through the notification. The listener is closed only after the join,
        // since serve() polls it until then.
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    releasedOrStopping.notify_all();
    thread.join();
    ::close(listener);
}

std::vector<FakeSmtpServer::Delivery> FakeSmtpServer::deliveries() const {
    const std::lock_guard lock(mutex);
    return accepted;
}

bool FakeSmtpServer::holdingAClient() const {
    const std::lock_guard lock(mutex);
    return holding;
}

void FakeSmtpServer::release() {
    {
        const std::lock_guard lock(mutex);
        released = true;
    }
    releasedOrStopping.notify_all();
}

void FakeSmtpServer::waitForRelease() {
    std::unique_lock lock(mutex);
    holding = true;
    // The wait gives up the mutex, so a test can see holding as true meanwhile. released is not
    // reset, so one release() also lets later connections through without a wait.
    releasedOrStopping.wait(lock, [this] { return released || stopping; });
    holding = false;
}

void FakeSmtpServer::serve() {
    pollfd waiting{.fd = listener, .events = POLLIN, .revents = 0};
    while (!stopping) {
        // The 50 ms limit brings the loop back to check stopping when nobody connects. Further
        // clients queue in the listen backlog while converse() is busy with one.
        if (::poll(&waiting, 1, 50) > 0) {
            if (const int socket = ::accept(listener, nullptr, nullptr); socket >= 0) {
                converse(socket);
            }
        }
    }
}

void FakeSmtpServer::converse(int socket) {
    Connection client(socket);
    // Sends the scripted refusal for the command if there is one, otherwise the success reply. The
    // result tells the caller whether the step was accepted, and thus whether to change the
    // delivery.
    const auto answer = [&](const std::string& command, const std::string& success) {
        const auto refusal = setup.refusals.find(command);
        const bool refused = refusal != setup.refusals.end();
        client.reply(refused ? refusal->second : success);
        return !refused;
    };
    // Without a configured login the session counts as logged in from the start, so MAIL is
    // accepted straight away.
    bool loggedIn = !setup.login;
    Delivery delivery;
    if (setup.greetOnlyWhenReleased) {
        waitForRelease();
    }
    client.reply("220 fake.smtp.test ESMTP");
    while (const auto line = client.line()) {
        const std::string verb = line->substr(0, line->find(' '));
        if (verb == "EHLO") {
            client.reply(setup.login ? "250-fake.smtp.test\r\n250 AUTH PLAIN"
                                     : "250 fake.smtp.test");
        } else if (verb == "HELO" || verb == "RSET" || verb == "NOOP") {
            client.reply("250 OK");
        } else if (verb == "AUTH" && setup.login) {
            // "AUTH PLAIN " is 11 characters long. A client may put its response right behind it;
            // if not, the empty 334 challenge asks for it on the next line.
            std::string response = line->size() > 11 ? line->substr(11) : "";
            if (response.empty()) {
                client.reply("334 ");
                response = client.line().value_or("");
            }
            const auto given = plainCredentials(response);
            loggedIn = given && given->username == setup.login->username &&
                       given->password == setup.login->password;
            client.reply(loggedIn ? "235 2.7.0 Authentication successful"
                                  : "535 5.7.8 Authentication credentials invalid");
        } else if (verb == "MAIL") {
            if (!loggedIn) {
                client.reply("530 5.7.0 Authentication required");
            } else if (answer("MAIL", "250 OK")) {
                // A new MAIL starts a fresh delivery and drops the sender and recipients collected
                // before it.
                delivery = {.sender = bracketed(*line)};
            }
        } else if (verb == "RCPT") {
            if (answer("RCPT", "250 OK")) {
                delivery.recipients.push_back(bracketed(*line));
            }
        } else if (verb == "DATA") {
            if (!answer("DATA", "354 End data with <CR><LF>.<CR><LF>")) {
                continue;
            }
            std::string message;
            // A line holding a single dot ends the message. A client doubles a dot that starts a
            // line of text, so "..x" arrives here and is stored as ".x".
            for (auto text = client.line(); text && *text != "."; text = client.line()) {
                message += (text->starts_with("..") ? text->substr(1) : *text) + "\r\n";
            }
            delivery.message = message;
            // A refusal under "." comes after the whole message has been received, and such a mail
            // is not recorded.
            if (answer(".", "250 OK queued")) {
                record(std::move(delivery));
            }
            // The delivery was either moved away or refused, so the next mail on this connection
            // has to start empty.
            delivery = {};
        } else if (verb == "QUIT") {
            client.reply("221 Bye");
            return;
        } else {
            client.reply("502 5.5.2 Command not recognised");
        }
    }
}

void FakeSmtpServer::record(Delivery delivery) {
    const std::lock_guard lock(mutex);
    accepted.push_back(std::move(delivery));
}
