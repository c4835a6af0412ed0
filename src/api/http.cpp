#include "api/http.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace ruvo::http {
namespace {

// Settles once: when the reply finishes or when the time runs out.
class ExchangeWatch : public QObject {
    Q_OBJECT
public:
    ExchangeWatch(QNetworkReply *reply, int timeoutMs, TimeoutScope scope)
    {
        _timer.setSingleShot(true);
        connect(&_timer, &QTimer::timeout, this, [this] { settle(true); });
        connect(reply, &QNetworkReply::finished, this, [this] { settle(false); });
        if (scope == TimeoutScope::UntilHeaders)
            connect(reply, &QNetworkReply::metaDataChanged, &_timer, &QTimer::stop);
        if (reply->isFinished())
            settled = true;
        else
            _timer.start(std::max(0, timeoutMs));
    }

    bool settled = false;
    bool timedOut = false;

Q_SIGNALS:
    void done();

private:
    void settle(bool byTimer)
    {
        if (settled)
            return;
        settled = true;
        timedOut = byTimer;
        _timer.stop();
        Q_EMIT done();
    }

    QTimer _timer;
};

} // namespace

Timeouts &timeouts()
{
    static Timeouts t;
    return t;
}

QNetworkAccessManager *manager()
{
    static QPointer<QNetworkAccessManager> nam;
    if (!nam) {
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        nam->setAutoDeleteReplies(false);
        nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return nam;
}

QCoro::Task<HttpResponse> send(Request request, int timeoutMs, TimeoutScope scope)
{
    QNetworkRequest req(request.url);
    // A connection of its own per request, closed when it ends.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::SameOriginRedirectPolicy);
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    req.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    req.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    req.setRawHeader("Connection", "close");
    for (const auto &[name, value] : request.headers)
        req.setRawHeader(name, value);

    QNetworkAccessManager *nam = manager();
    QNetworkReply *reply = nullptr;
    if (request.multipart)
        reply = nam->sendCustomRequest(req, request.method, request.multipart);
    else if (request.body)
        reply = nam->sendCustomRequest(req, request.method, *request.body);
    else
        reply = nam->sendCustomRequest(req, request.method);
    if (request.multipart)
        request.multipart->setParent(reply);

    // The watch is deleted later: it is still emitting when we resume.
    auto *watch = new ExchangeWatch(reply, timeoutMs, scope);
    if (!watch->settled)
        co_await qCoro(watch, &ExchangeWatch::done);
    const bool timedOut = watch->timedOut;
    watch->deleteLater();

    if (timedOut) {
        // Not cancelled: it finishes on its own and its answer is dropped.
        QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        throw TimeoutError(QStringLiteral("The server did not answer in time"));
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const QString why = reply->errorString();
        reply->deleteLater();
        throw TransportError(QStringLiteral("Could not connect to the server: %1").arg(why));
    }
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied) {
        // A status arrived, but the connection broke before the body ended.
        const QString why = reply->errorString();
        reply->deleteLater();
        throw TransportError(QStringLiteral("The connection to the server broke off: %1").arg(why));
    }
    HttpResponse response;
    response.status = status.toInt();
    for (const auto &pair : reply->rawHeaderPairs())
        response.headers.append(pair);
    response.body = reply->readAll();
    reply->deleteLater();
    co_return response;
}

} // namespace ruvo::http

#include "http.moc"
