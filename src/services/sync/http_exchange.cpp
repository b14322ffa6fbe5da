// SPDX-License-Identifier: GPL-3.0-or-later

#include "services/sync/http_exchange.h"

#include "services/sync/api_exception.h"
#include "services/sync/server_base_url.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace {
// Aborts a transfer still running when its owner goes away. The object itself is freed through the
// event loop, since the code may be running inside one of the reply's own signals.
struct DeleteLater {
    void operator()(QNetworkReply* reply) const {
        if (reply->isRunning()) {
            reply->abort();
        }
        reply->deleteLater();
    }
};
using OwnedReply = std::unique_ptr<QNetworkReply, DeleteLater>;

// Method names are compared with their case. The body is passed on for POST, PUT and custom
// methods, and ignored for GET and DELETE.
QNetworkReply* send(QNetworkAccessManager& manager, const QNetworkRequest& request,
                    const HttpCall& call) {
    if (call.method == "GET") {
        return manager.get(request);
    }
    if (call.method == "POST") {
        return manager.post(request, call.body);
    }
    if (call.method == "PUT") {
        return manager.put(request, call.body);
    }
    if (call.method == "DELETE") {
        return manager.deleteResource(request);
    }
    return manager.sendCustomRequest(request, call.method, call.body);
}

// Codes below 100 are failures of the connection itself (refused, closed, TLS, aborted). Higher
// codes are Qt's names for HTTP error statuses, which are answers the callers judge themselves.
bool isTransportFailure(const QNetworkReply& reply) {
    const auto error = reply.error();
    if (error == QNetworkReply::NoError) {
        return false;
    }
    // A refused connection (code 1) is a failure, while a 404 (code 203) has an HTTP status and
    // counts as an answer. A higher code without a status, such as an unknown protocol, is a
    // failure too.
    return error < 100 || !reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}
} // namespace

QNetworkAccessManager& networkAccessManager() {
    // The application object owns the manager and deletes it. The QPointer then turns null, so a
    // later call creates a new manager instead of using a dangling pointer.
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        // A redirect is not followed, so a 302 comes back as an ordinary answer for the caller to
        // judge.
        manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }
    return *manager;
}

QCoro::Task<HttpAnswer> exchange(HttpCall call) {
    const QString url = serverBaseUrl() + QString::fromStdString(call.path);
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    for (const auto& [name, value] : call.headers) {
        request.setRawHeader(name, value);
    }
    // This limit starts again whenever data moves, unlike timeLimit below, which runs on
    // regardless.
    request.setTransferTimeout(static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(call.idleLimit).count()));

    OwnedReply reply(send(networkAccessManager(), request, call));
    // A precise timer: a coarse one may fire up to 5% before the limit.
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    bool timedOut = false;
    // The flag is set before abort() because abort() emits finished, which can resume the
    // coroutine at once. The timer is declared after the reply and so destroyed before it.
    QObject::connect(&limit, &QTimer::timeout, reply.get(), [&timedOut, &reply] {
        timedOut = true;
        reply->abort();
    });
    if (call.timeLimit) {
        limit.start(*call.timeLimit);
    }
    co_await reply.get();
    // Must come before the cancel test: this abort leaves OperationCanceledError as well and would
    // otherwise be reported as an idle time-out.
    if (timedOut) {
        throw TransportError::timeout(static_cast<int>(call.timeLimit->count()));
    }
    // Nothing else cancels a reply: the transfer timeout did.
    if (reply->error() == QNetworkReply::OperationCanceledError) {
        throw TransportError::idle(static_cast<int>(call.idleLimit.count()));
    }

    // HTTP error statuses pass this test and are returned as answers, so callers must check the
    // status themselves.
    if (isTransportFailure(*reply)) {
        throw TransportError(reply->error(),
                             "Network error: " + reply->errorString().toStdString());
    }
    co_return HttpAnswer{
        .status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        .body = reply->readAll(),
        .contentType = reply->rawHeader("Content-Type"),
    };
}
