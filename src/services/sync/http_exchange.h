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
    std::optional<std::chrono::seconds> timeLimit; // none: wait as long as the connection allows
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

// Sends the call and waits for the whole answer. Throws GeneralError for a base URL that is not
// an https:// origin (before sending) and TransportError when no complete answer arrives. The
// reply belongs to this call and is released when it ends; an answer after the time limit is
// discarded.
QCoro::Task<HttpAnswer> exchange(HttpCall call);
