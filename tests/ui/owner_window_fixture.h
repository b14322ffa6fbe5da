// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "sync_window_fixture.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

// The window and the fake server of the sync tests, with what the settings and owner flows
// need on top: answers by request, the requests themselves and the stored owner values.
class OwnerWindowTest : public SyncWindowTest {
protected:
    // Answers "METHOD /path" (the path without its query) as given; anything else gets 404.
    void answerRequests(std::map<std::string, ScriptedAnswer> answers);
    // The requests with this method and path, in the order received.
    std::vector<RecordedRequest> recordedRequests(const std::string& method,
                                                  const std::string& path) const;
    static std::optional<std::string> appState(const std::string& key);
    // Types into the password field (a PasswordField) with this object name inside `parent`.
    static void typePassword(QWidget* parent, const char* objectName, const std::string& text);
};
