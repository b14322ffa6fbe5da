/*
 * Runs each window test against a fake HTTPS server that lives no longer than the test. SetUp
 * makes the server's CA trusted through Qt's process-wide default TLS configuration and puts the
 * server's address in the app state, so it has to be done before a test opens the window. A test
 * then scripts answers, acts on the window and reads back what the server recorded or the store
 * holds. TearDown takes these pieces down in the order their dependencies demand.
 */
#include "server_window_fixture.h"

#include "ui/password_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QSslCertificate>
#include <QTest>

void ServerWindowTest::SetUp() {
    MainScreenTest::SetUp();
    // Kept untouched for TearDown; without the restore the extra CA would stay trusted for later
    // tests in the same process.
    savedTlsConfiguration = QSslConfiguration::defaultConfiguration();
    server = std::make_unique<FakeServer>();
    QSslConfiguration trusting = savedTlsConfiguration;
    trusting.addCaCertificate(
        QSslCertificate(QByteArray::fromStdString(server->caCertificatePem()), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(trusting);
    LocalDbService::setAppState("server_base_url", server->baseUrl());
}

void ServerWindowTest::TearDown() {
    // The window goes first: a flow still waiting on the server must not outlive the server.
    window.reset();
    server.reset();
    QSslConfiguration::setDefaultConfiguration(savedTlsConfiguration);
    MainScreenTest::TearDown();
}

void ServerWindowTest::answerRequests(std::map<std::string, ScriptedAnswer> answers) {
    // The lambda owns the answers, since it is called long after this function has returned. Keys
    // join method and path with one space, as in "GET /user/current".
    server->setScript([answers = std::move(answers)](const RecordedRequest& request) {
        const auto found = answers.find(request.method + " " + request.path());
        return found == answers.end() ? ScriptedAnswer::text(404, "not scripted") : found->second;
    });
}

std::vector<RecordedRequest> ServerWindowTest::requestsTo(const std::string& method,
                                                          const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (const auto& request : server->requests()) {
        if (request.method == method && request.path() == path) {
            matching.push_back(request);
        }
    }
    return matching;
}

std::optional<std::string> ServerWindowTest::appState(const std::string& key) const {
    return LocalDbService::getAppState(key);
}

std::string ServerWindowTest::transientMessage() const {
    const auto* bar = window->findChild<QLabel*>(QStringLiteral("transientMessage"));
    // A label that still holds an old text but is hidden counts as no message.
    return bar && bar->isVisible() ? bar->text().toStdString() : std::string();
}

QDialog* ServerWindowTest::waitForDialog(const char* objectName) const {
    // qWaitFor runs the event loop, so a suspended flow can go on and open its dialog. It returns
    // only a bool, hence the second lookup.
    const bool shown = QTest::qWaitFor([&] { return shownDialog(objectName) != nullptr; }, 5000);
    return shown ? shownDialog(objectName) : nullptr;
}

void ServerWindowTest::typeInto(QWidget* dialog, const char* objectName, const std::string& text) {
    auto* field = child<QLineEdit>(dialog, objectName);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_NE(field, nullptr) << objectName;
    QTest::keyClicks(field, QString::fromStdString(text));
}

void ServerWindowTest::typePassword(QWidget* dialog, const char* objectName,
                                    const std::string& text) {
    auto* field = child<PasswordField>(dialog, objectName);
    ASSERT_NE(field, nullptr) << objectName;
    QTest::keyClicks(field->lineEdit(), QString::fromStdString(text));
}
