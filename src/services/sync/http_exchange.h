// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QNetworkAccessManager;

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// One HTTPS request to the configured server.
struct HttpCall {
    QByteArray method;   // "GET", "POST", "PUT" or "DELETE"
    std::string path;    // appended to the server base URL as it is, query included
    HttpHeaders headers; // sent in this order, ahead of the ones the HTTP stack adds
    QByteArray body;
    std::optional<std::chrono::seconds> timeLimit; // for the whole answer; none: no limit
    // Even without a time limit, a connection that carries no data for this long is given up:
    // otherwise a server that never answers would hold the call (and a sync) forever.
    std::chrono::seconds idleLimit = std::chrono::minutes(2);
};

// A complete answer of any status.
struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType; // the raw "Content-Type" header, empty when absent
};

// The process's one network manager, made on first use on the UI thread and owned by the
// application object. Redirects are not followed: a 3xx is an answer like any other status, and
// the owner's credentials never travel to another origin.
QNetworkAccessManager& networkAccessManager();

// Sends the call and waits for the whole answer. Throws InvalidServerAddress for a base URL that
// is not an https:// origin (before sending) and TransportError when no complete answer arrives,
// also when the time or idle limit ends the wait. The reply belongs to this call and is released
// when it ends; an answer after a limit is discarded.
QCoro::Task<HttpAnswer> exchange(HttpCall call);
