// SPDX-License-Identifier: GPL-3.0-or-later

#include "owner_window_fixture.h"

#include "ui/password_field.h"

#include <QLineEdit>
#include <QTest>

// Scripts the server's answers and reads back what the window sent and stored. The answers move
// into a callback kept by the server, which looks up each request by method, a blank and the path,
// as in "GET /sync". Recorded requests are filtered by the same two parts, so a query string
// affects neither.
void OwnerWindowTest::answerRequests(std::map<std::string, ScriptedAnswer> answers) {
    server->setScript([answers = std::move(answers)](const RecordedRequest& request) {
        const auto found = answers.find(request.method + " " + request.path());
        return found == answers.end() ? ScriptedAnswer::text(404, "not scripted") : found->second;
    });
}

std::vector<RecordedRequest> OwnerWindowTest::recordedRequests(const std::string& method,
                                                               const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (const auto& request : server->requests()) {
        if (request.method == method && request.path() == path) {
            matching.push_back(request);
        }
    }
    return matching;
}

std::optional<std::string> OwnerWindowTest::appState(const std::string& key) {
    return LocalDbService::getAppState(key);
}

void OwnerWindowTest::typePassword(QWidget* parent, const char* objectName,
                                   const std::string& text) {
    auto* field = child<PasswordField>(parent, objectName);
    ASSERT_NE(field, nullptr) << objectName;
    // Sends key presses to the inner line edit, so the text is added to what the field already
    // holds.
    QTest::keyClicks(field->lineEdit(), QString::fromStdString(text));
}
