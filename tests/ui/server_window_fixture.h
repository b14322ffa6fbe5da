#pragma once

#include "fake_server.h"
#include "main_screen_fixture.h"

#include <QSslConfiguration>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The main window over a fresh store, talking to a fake HTTPS server whose throwaway CA only
// this test trusts; the app state points at that server.
class ServerWindowTest : public MainScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Answers "METHOD /path" (the path without its query) as given; anything else gets 404.
    void answerRequests(std::map<std::string, ScriptedAnswer> answers);
    // The requests with that method and path, in the order received.
    std::vector<RecordedRequest> requestsTo(const std::string& method,
                                            const std::string& path) const;

    std::optional<std::string> appState(const std::string& key) const;
    // The transient message at the bottom of the window; empty when none is shown.
    std::string transientMessage() const;
    // Waits until a dialog with this object name is shown; null after five seconds.
    QDialog* waitForDialog(const char* objectName) const;
    // Types into the line edit with this object name inside the dialog.
    static void typeInto(QWidget* dialog, const char* objectName, const std::string& text);
    // Types into the password field (a PasswordField) with this object name inside the dialog.
    static void typePassword(QWidget* dialog, const char* objectName, const std::string& text);

    std::unique_ptr<FakeServer> server;

private:
    QSslConfiguration savedTlsConfiguration;
};
