// SPDX-License-Identifier: GPL-3.0-or-later

#include "sync_fixture.h"

#include "services/store/local_db_service.h"
#include "services/store_thread/store_thread.h"

#include <QSslCertificate>
#include <QTest>

// Gives each sync test a fake server to talk to and undoes that afterwards. The base set-up runs
// first because the server address, owner id and password are app state kept in the store it
// prepares. The TLS default is process-wide, so it is saved before the test CA is added, and
// teardown puts that copy back.
void SyncTest::SetUp() {
    StoreTest::SetUp();
    savedTlsConfiguration = QSslConfiguration::defaultConfiguration();
    server = std::make_unique<FakeServer>();
    trustCertificateAuthority(server->caCertificatePem());
    useServer(*server);
    LocalDbService::setAppState("account_owner_uuid", ownerId);
    LocalDbService::setAppState("user_password", ownerPassword);
}

void SyncTest::TearDown() {
    server.reset();
    QSslConfiguration::setDefaultConfiguration(savedTlsConfiguration);
    // The sync writes on the store thread; its connection goes before the folder does.
    closeStoreThreadConnectionsForTesting();
    StoreTest::TearDown();
}

void SyncTest::trustCertificateAuthority(const std::string& pem) {
    // Starts from the current default, so CAs already in it stay and a second call adds to the
    // first.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificate(QSslCertificate(QByteArray::fromStdString(pem), QSsl::Pem));
    QSslConfiguration::setDefaultConfiguration(configuration);
}

void SyncTest::useServer(const FakeServer& other) {
    LocalDbService::setAppState("server_base_url", other.baseUrl());
}

bool SyncTest::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    // qWaitFor processes events between checks, so pending coroutines go on; the default limit is
    // passed as 10000 ms.
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}
