// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "fake_server.h"
#include "main_screen_fixture.h"

#include <QSslConfiguration>
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// The main window over a fresh store, talking to the fake HTTPS server, whose CA this test (and
// only this test) trusts. Nothing is configured until the test asks: no owner, sync switched off.
class SyncWindowTest : public MainScreenTest {
protected:
    static constexpr const char* ownerId = "7f1c2a9e-3b4d-4e5f-8a6b-9c0d1e2f3a4b";
    static constexpr const char* ownerPassword = "Open Sesame";

    void SetUp() override;
    void TearDown() override;

    void configureOwner();
    // The device's switch, as the settings dialog saves it.
    void enableSync();
    // Answers every download with `answer` and every other request with an empty object.
    void answerDownloadsWith(nlohmann::json answer);

    // Requests that reached the server with this method and path (query left out).
    std::size_t requestsTo(std::string_view method, std::string_view path) const;

    // Runs the event loop until a dialog with this object name is shown; null after five seconds.
    QDialog* waitForDialog(const char* objectName);
    QDialog* waitForDialogTitled(const QString& title);
    // The text of a label inside a dialog.
    static std::string textIn(const QDialog* dialog, const char* objectName);
    // Types into the line edit with this object name inside `parent`, replacing its text.
    static void typeInto(QWidget* parent, const char* objectName, const QString& text);
    // The transient message at the bottom of the window; empty when none is shown.
    std::string transientMessage() const;

    std::unique_ptr<FakeServer> server;

private:
    QDialog* waitFor(const std::function<QDialog*()>& findShown);

    QSslConfiguration savedTlsConfiguration;
};
