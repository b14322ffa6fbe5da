// SPDX-License-Identifier: GPL-3.0-or-later

#include "sync_window_fixture.h"

#include "services/store/local_db_service.h"

#include <QLabel>
#include <QLineEdit>
#include <QSslCertificate>
#include <QTest>

// Puts the main window and a fake HTTPS server together for one test, and offers the waits and
// lookups the sync tests share. SetUp starts the server, makes its certificate authority trusted
// and stores its address; TearDown ends that trust again. The waits run the event loop, so window
// and network go on working while a test looks for a dialog. Lookups by title or object name
// accept only what is visible.
void SyncWindowTest::SetUp() {
    MainScreenTest::SetUp();
    savedTlsConfiguration = QSslConfiguration::defaultConfiguration();
    server = std::make_unique<FakeServer>();
    QSslConfiguration trusting = savedTlsConfiguration;
    // Added to a copy of the saved configuration, so the authorities known before stay trusted and
    // the original can be restored.
    trusting.addCaCertificate(
        QSslCertificate(QByteArray::fromStdString(server->caCertificatePem()), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(trusting);
    LocalDbService::setAppState("server_base_url", server->baseUrl());
}

// The base class finishes while the server still exists. The default TLS configuration applies to
// the whole process, so it has to be put back or later tests would trust this server's authority
// too.
void SyncWindowTest::TearDown() {
    MainScreenTest::TearDown();
    server.reset();
    QSslConfiguration::setDefaultConfiguration(savedTlsConfiguration);
}

void SyncWindowTest::configureOwner() {
    LocalDbService::setAppState("account_owner_uuid", ownerId);
    LocalDbService::setAppState("user_password", ownerPassword);
}

void SyncWindowTest::enableSync() {
    LocalDbService::setAppState("sync_enabled", "true");
}

void SyncWindowTest::answerDownloadsWith(nlohmann::json answer) {
    // The answer is captured by copy because the script is called long after this function has
    // returned. Only the path decides, not the method.
    server->setScript([answer](const RecordedRequest& request) {
        return request.path() == "/sync" ? ScriptedAnswer::json(answer)
                                         : ScriptedAnswer::json(nlohmann::json::object());
    });
}

// Needs a live server, so it cannot be used after a test has reset it.
std::size_t SyncWindowTest::requestsTo(std::string_view method, std::string_view path) const {
    std::size_t count = 0;
    for (const auto& request : server->requests()) {
        if (request.method == method && request.path() == path) {
            ++count;
        }
    }
    return count;
}

QDialog* SyncWindowTest::waitForDialog(const char* objectName) {
    return waitFor([this, objectName] { return shownDialog(objectName); });
}

QDialog* SyncWindowTest::waitForDialogTitled(const QString& title) {
    return waitFor([this, title]() -> QDialog* {
        for (auto* dialog : window->findChildren<QDialog*>()) {
            if (dialog->isVisible() && dialog->windowTitle() == title) {
                return dialog;
            }
        }
        return nullptr;
    });
}

QDialog* SyncWindowTest::waitFor(const std::function<QDialog*()>& findShown) {
    QDialog* shown = nullptr;
    // The condition stores the dialog it finds, so the pointer handed back is the one that ended
    // the wait.
    const bool found = QTest::qWaitFor([&] { return (shown = findShown()) != nullptr; }, 5000);
    return found ? shown : nullptr;
}

std::string SyncWindowTest::textIn(const QDialog* dialog, const char* objectName) {
    // A missing label fails the test but yields an empty text, so the remaining lines of the
    // report are still checked.
    const auto* label = child<QLabel>(dialog, objectName);
    EXPECT_NE(label, nullptr) << objectName;
    return label ? label->text().toStdString() : std::string();
}

void SyncWindowTest::typeInto(QWidget* parent, const char* objectName, const QString& text) {
    auto* edit = child<QLineEdit>(parent, objectName);
    // The assertion leaves only this helper; the calling test goes on.
    ASSERT_NE(edit, nullptr) << objectName;
    edit->clear();
    QTest::keyClicks(edit, text);
}

std::string SyncWindowTest::transientMessage() const {
    return isShown("transientMessage") ? labelText("transientMessage") : std::string();
}
