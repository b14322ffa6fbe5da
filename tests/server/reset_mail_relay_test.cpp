// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/mail/smtp_relay.h"
#include "fake_smtp_server.h"
#include "server_fixture.h"
#include "server_process.h"

#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <sys/wait.h>

using korrowin::server::http::ServerConfig;
using korrowin::server::mail::SmtpRelay;
using korrowin::server::mail::SmtpRelaySettings;

using ::testing::HasSubstr;
using ::testing::Not;

namespace {
// The fake relay and the server's settings must hold the same value for the login to succeed, so
// the tests take both from here.
constexpr const char* relayPassword = "relay secret 7f3a";

// The local part of an address, which the log must not show.
std::string localPart(const std::string& address) {
    // Without an '@', find gives npos and the whole text comes back.
    return address.substr(0, address.find('@'));
}
} // namespace

// Reset mails through an SMTP relay: the fake relay stands for a mail provider.
class ResetMailRelayTest : public ServerTest {
protected:
    // The relay settings must be in place before addOwner runs: addOwner starts a server with
    // default settings when none is running, and that one would not know the relay. Called in a
    // loop, this replaces both the server and the owner, and the new owner has an address of its
    // own.
    void startWithRelay(const std::string& url,
                        const std::optional<FakeSmtpServer::Credentials>& login = {}) {
        ServerConfig config;
        config.smtpRelay = SmtpRelaySettings{.url = url,
                                             .username = login ? login->username : "",
                                             .password = login ? login->password : ""};
        startServer(config);
        owner = addOwner("carol");
    }

    // Sent without credentials, as by someone who cannot log in. The whole answer is returned so
    // that callers can compare the bodies for a known and an unknown address.
    ApiClient::Answer askForReset(const std::string& email) const {
        return anonymousClient().post("/user/forgot-password", {{"email", email}});
    }

    // Filled by startWithRelay, or by the test itself when it starts the server another way; empty
    // until then.
    TestOwner owner;
};

// Follows one reset from the request through the relay to a login with the new password, then
// checks what the log kept of it.
TEST_F(ResetMailRelayTest, TheRelayCarriesOneMailWhoseTokenResetsThePassword) {
    const FakeSmtpServer relay({.login = FakeSmtpServer::Credentials{"korrowin", relayPassword}});
    startWithRelay(relay.url(), FakeSmtpServer::Credentials{"korrowin", relayPassword});

    ASSERT_EQ(askForReset(owner.email).status, 200);
    // The answer may come before the mail is delivered, so the delivery is waited for. This must
    // be an ASSERT, because front() below needs at least one delivery.
    ASSERT_TRUE(eventually([&] { return !relay.deliveries().empty(); }));
    const auto deliveries = relay.deliveries();
    ASSERT_EQ(deliveries.size(), 1u);
    const auto& mail = deliveries.front();
    EXPECT_EQ(mail.sender, "no-reply@localhost");
    EXPECT_EQ(mail.recipients, std::vector<std::string>{owner.email});
    for (const std::string& header : std::vector<std::string>{
             "From: Korrowin <no-reply@localhost>\r\n", "To: " + owner.email + "\r\n",
             "Subject: Korrowin password reset\r\n", "Date: ", "Message-ID: <",
             "MIME-Version: 1.0\r\n", "Content-Type: text/plain; charset=utf-8\r\n"}) {
        // Cuts the message after the last header line: the +2 keeps that line's own \r\n, so an
        // expected header that ends in \r\n also matches in last place. Without a blank line find
        // gives npos, npos + 2 wraps round to 1, and the one character left matches none of the
        // headers.
        EXPECT_THAT(mail.message.substr(0, mail.message.find("\r\n\r\n") + 2), HasSubstr(header));
    }
    // With a relay set, no copy of the mail, and so no token, may be left on disk.
    EXPECT_FALSE(std::filesystem::exists(server->outboxFolder()));

    const std::string token = resetTokenIn(mail.message);
    ASSERT_FALSE(token.empty()) << mail.message;
    const auto answer = anonymousClient().post("/user/reset-password",
                                               {{"token", token}, {"password", "new password"}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    // The owner still holds the old password, so a client with the new one is built by hand; its
    // login proves that the password really changed.
    EXPECT_EQ(clientFor({owner.id, owner.email, "new password"}).get("/user/current").status, 200);

    // The relay can show the delivery before the server has logged it. The log is read again below
    // only once this line is there, since the checks for absent text would pass on a log that is
    // still empty.
    EXPECT_TRUE(eventually([&] {
        return server->accessLog().find("mail to=*@example.org sent") != std::string::npos;
    }));
    const std::string log = server->accessLog();
    EXPECT_THAT(log, Not(HasSubstr(token)));
    EXPECT_THAT(log, Not(HasSubstr(localPart(owner.email))));
}

// Whatever goes wrong with the relay, the caller gets the answer an unknown address gets, and
// the log tells the operator, without the token, the address or the relay's password.
TEST_F(ResetMailRelayTest, AFailedSendAnswersAsForAnUnknownAddressAndIsLogged) {
    // The relay accepts this login; the "wrong password" case gives the server the other one, with
    // the same user name, so only the password differs.
    const FakeSmtpServer::Credentials rightLogin{"korrowin", relayPassword};
    const FakeSmtpServer::Credentials wrongLogin{"korrowin", "not the relay secret"};
    struct Case {
        std::string name;
        FakeSmtpServer::Setup relay;
        std::optional<FakeSmtpServer::Credentials> login;
        // Has a default so that only the "relay down" case needs to name it.
        bool relayListens = true;
    };
    // Each refusal is keyed by the SMTP step it answers. "DATA" refuses before any text is sent,
    // while "." refuses at the end of the message, after the relay has received all of it.
    for (const auto& [name, relaySetup, login, relayListens] : std::vector<Case>{
             {"sender refused", {.refusals = {{"MAIL", "550 5.7.1 Sender refused"}}}, {}},
             {"recipient refused", {.refusals = {{"RCPT", "550 5.1.1 No such user"}}}, {}},
             {"data refused", {.refusals = {{"DATA", "554 5.3.0 No data now"}}}, {}},
             {"message refused", {.refusals = {{".", "554 5.7.1 Message rejected"}}}, {}},
             {"wrong password", {.login = rightLogin}, wrongLogin},
             {"no login", {.login = rightLogin}, {}},
             {"relay down", {}, {}, false},
         }) {
        SCOPED_TRACE(name);
        // Held by pointer so that "relay down" can destroy it. The URL is read first, while the
        // relay still exists, and then points to a port where the fake relay no longer listens.
        auto relay = std::make_unique<FakeSmtpServer>(relaySetup);
        const std::string url = relay->url();
        if (!relayListens) {
            relay.reset();
        }
        startWithRelay(url, login);

        const auto unknown = askForReset("nobody@example.org");
        const auto known = askForReset(owner.email);
        EXPECT_EQ(known.status, 200);
        EXPECT_EQ(known.body, unknown.body);
        // The failure is logged apart from the answer, so the log is polled until the send has
        // left its line.
        ASSERT_TRUE(
            eventually([&] { return server->accessLog().find("mail to=") != std::string::npos; }));
        if (relay) {
            EXPECT_TRUE(relay->deliveries().empty());
        }
        const std::string log = server->accessLog();
        // The "SMTP relay: " part tells this failure from one of the outbox, and the local part of
        // the address is masked.
        EXPECT_THAT(log, HasSubstr("mail to=*@example.org failed: SMTP relay: "));
        EXPECT_THAT(log, Not(HasSubstr(" sent")));
        // No mail was delivered to read the token from, so the log is searched for anything shaped
        // like one.
        EXPECT_EQ(resetTokenIn(log), "");
        EXPECT_THAT(log, Not(HasSubstr(localPart(owner.email))));
        EXPECT_THAT(log, Not(HasSubstr(relayPassword)));
    }
}

// The password reaches the relay from a file or the environment, never from the command line.
TEST_F(ResetMailRelayTest, ServeTakesTheRelayPasswordFromAFileOrTheEnvironment) {
    // This server is not the one under test. It supplies the TLS files and lets the owner be added
    // to the shared database, where the separate process below finds the same owner.
    startServer();
    owner = addOwner("carol");
    const auto passwordFile = folder / "smtp-password";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // process reads it. The newline is not part of the password the relay expects.
    std::ofstream(passwordFile) << relayPassword << "\n";
    struct Case {
        std::string name;
        std::vector<std::string> options;
        std::vector<std::string> variables;
    };
    for (const auto& [name, options, variables] : std::vector<Case>{
             {"file", {"--smtp-password-file", passwordFile.string()}, {}},
             {"environment", {}, {std::string("KORROWIN_SMTP_PASSWORD=") + relayPassword}},
         }) {
        SCOPED_TRACE(name);
        // A new relay for each case starts with no deliveries, so the count of one below belongs
        // to this case.
        const FakeSmtpServer relay(
            {.login = FakeSmtpServer::Credentials{"korrowin", relayPassword}});
        std::vector<std::string> relayOptions{"--smtp-url", relay.url(), "--smtp-user", "korrowin"};
        relayOptions.insert(relayOptions.end(), options.begin(), options.end());
        const ServerProcess process(sharedDatabaseUrl(), server->tls(), folder / name, relayOptions,
                                    variables);

        const ApiClient client(process.port, server->tls().caCertificate);
        EXPECT_EQ(client.post("/user/forgot-password", {{"email", owner.email}}).status, 200);
        // The relay asks for a login, so a delivery shows that the password arrived by the way
        // this case gives it.
        ASSERT_TRUE(eventually([&] { return !relay.deliveries().empty(); }));
        const auto deliveries = relay.deliveries();
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries.front().recipients, std::vector<std::string>{owner.email});
    }
}

TEST_F(ResetMailRelayTest, AnOutboxThatCannotBeWrittenAnswersAsForAnUnknownAddressAndIsLogged) {
    startServer();
    owner = addOwner("carol");
    // Without a relay the mails go to this folder. A regular file under the same path makes every
    // write into it fail; the folder has to go first, as a stream cannot open a directory for
    // writing.
    std::filesystem::remove_all(server->outboxFolder());
    std::ofstream(server->outboxFolder()) << "a file where the folder was";

    const auto unknown = askForReset("nobody@example.org");
    const auto known = askForReset(owner.email);
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(known.body, unknown.body);
    ASSERT_TRUE(
        eventually([&] { return server->accessLog().find("mail to=") != std::string::npos; }));
    const std::string log = server->accessLog();
    EXPECT_THAT(log, HasSubstr("mail to=*@example.org failed: "));
    EXPECT_EQ(resetTokenIn(log), "");
}

// A relay may take its time, up to the send's time limit; the request must not wait for it, nor
// may how long it takes tell whether the address belongs to an owner.
TEST_F(ResetMailRelayTest, TheAnswerDoesNotWaitForTheRelay) {
    // The relay stays silent until release(). The answers below are awaited on the same thread
    // that releases it later, so a request that waited for the relay could not be answered in
    // time.
    FakeSmtpServer relay({.greetOnlyWhenReleased = true});
    startWithRelay(relay.url());

    const auto unknown = askForReset("nobody@example.org");
    const auto known = askForReset(owner.email);
    EXPECT_EQ(known.status, 200);
    EXPECT_EQ(known.body, unknown.body);
    EXPECT_TRUE(relay.deliveries().empty());
    relay.release();
    // Shows that the mail was only held up, not dropped, while the relay was silent.
    ASSERT_TRUE(eventually([&] { return !relay.deliveries().empty(); }));
    EXPECT_EQ(relay.deliveries().front().recipients, std::vector<std::string>{owner.email});
}

// Mail leaves the machine only over TLS: smtp:// to another host is sent through STARTTLS, which
// curl is told to require. Only a relay on a loopback host is spoken to without TLS.
TEST(SmtpRelayTest, TheRelayUrlIsCheckedWhenTheServerStarts) {
    struct Case {
        std::string url;
        std::string refusal; // empty: accepted
    };
    for (const auto& [url, refusal] : std::vector<Case>{
             {"smtps://mail.example.org:465", ""},
             {"smtps://127.0.0.1", ""},
             {"smtp://127.0.0.1:2525", ""},
             {"smtp://localhost", ""},
             {"smtp://[::1]:25", ""},
             {"smtp://mail.example.org:587", ""},
             {"smtp://192.0.2.10", ""},
             {"smtp://127.0.0.1.example.org", ""},
             {"SMTP://mail.example.org", ""},
             {"http://127.0.0.1", "must start with smtps:// or smtp://"},
             {"mail.example.org", "is not a valid URL"},
         }) {
        SCOPED_TRACE(url);
        try {
            SmtpRelay relay({.url = url}, "Korrowin <no-reply@example.org>");
            // Reached only when the constructor did not throw, so the case must be one with an
            // empty refusal.
            EXPECT_EQ(refusal, "");
        } catch (const std::invalid_argument& error) {
            EXPECT_THAT(error.what(), HasSubstr(refusal));
            // Needed beside the check above: HasSubstr("") matches any text, so a URL that should
            // be accepted but throws would otherwise pass.
            EXPECT_NE(refusal, "");
        }
    }
}

// What the operator sees when korrowin-server serve refuses its relay options.
TEST(SmtpRelayTest, ServeRefusesUnsafeRelayOptionsWithAClearError) {
    struct Case {
        std::string options;
        std::string error;
    };
    for (const auto& [options, error] : std::vector<Case>{
             {"--smtp-url http://mail.example.org",
              "The SMTP relay URL must start with smtps:// or smtp://: http://mail.example.org"},
             {"--smtp-url smtps://mail.example.org --smtp-user korrowin --smtp-password secret",
              "Unknown option: --smtp-password"},
             {"--smtp-url smtps://mail.example.org --smtp-user korrowin",
              "Give --smtp-user together with a password"},
             {"--smtp-url smtps://mail.example.org --smtp-user korrowin --smtp-password-file "
              "/nonexistent/password",
              "Cannot read the SMTP password file /nonexistent/password"},
             {"--smtp-user korrowin", "--smtp-user and --smtp-password-file need --smtp-url"},
         }) {
        SCOPED_TRACE(options);
        // The variable is removed so that a password set in the tester's environment cannot
        // satisfy the case that lacks one. popen reads standard output alone, hence 2>&1 for the
        // error text.
        const std::string command = std::string("env -u KORROWIN_SMTP_PASSWORD ") +
                                    KORROWIN_SERVER_EXECUTABLE +
                                    " serve --listen 127.0.0.1 --port 0 " + options + " 2>&1";
        FILE* process = ::popen(command.c_str(), "r");
        ASSERT_NE(process, nullptr);
        std::string output;
        char buffer[256];
        // A line longer than 255 characters arrives in pieces, which are joined here. The loop
        // ends when the process closes its output, so each case must make serve exit.
        while (std::fgets(buffer, sizeof buffer, process) != nullptr) {
            output += buffer;
        }
        const int status = ::pclose(process);
        // pclose gives a wait status, not an exit code: WEXITSTATUS means something only after a
        // normal exit, and a death by signal must not count as a refusal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_THAT(output, HasSubstr("korrowin-server: " + error));
    }
}
