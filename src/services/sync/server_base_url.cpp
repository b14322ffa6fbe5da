// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/server_base_url.h"

#include "models/app_state_keys.h"
#include "services/store/local_db_service.h"
#include "services/sync/api_exception.h"

#include <QUrl>

QString requireHttpsOrigin(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const bool isOrigin = url.isValid() && url.scheme() == QLatin1String("https") &&
                          !url.host().isEmpty() && url.userInfo().isEmpty() &&
                          (url.path().isEmpty() || url.path() == QLatin1String("/")) &&
                          !url.hasQuery() && !url.hasFragment();
    if (!isOrigin) {
        // The text itself stays out of the message: a malformed setting might carry credentials.
        throw InvalidServerAddress(
            "The server base URL must be an https:// origin (scheme, host and "
            "optional port, nothing after them)");
    }
    QString origin = text;
    if (origin.endsWith(QLatin1Char('/'))) {
        origin.chop(1);
    }
    return origin;
}

QString serverBaseUrl() {
    const auto configured = LocalDbService::getAppState(AppStateKey::serverBaseUrl);
    // An empty setting is how the settings dialog asks for the default.
    const bool set = configured && !configured->empty();
    return requireHttpsOrigin(set ? QString::fromStdString(*configured)
                                  : QStringLiteral(KORROWIN_DEFAULT_SERVER_BASE_URL));
}
