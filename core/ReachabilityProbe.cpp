/*
 * Sends one GET through a manager of its own and waits for whichever comes first: data, the end of
 * the reply or the time limit.
 */
#include "core/ReachabilityProbe.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

bool ReachabilityProbe::reachable(const QString &url, int timeoutMs)
{
    QNetworkAccessManager probe;
    QNetworkReply *reply = probe.get(QNetworkRequest(QUrl(url)));
    // One byte answers the question: the page is never taken in whole.
    reply->setReadBufferSize(64 * 1024);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, &QEventLoop::quit);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(timeoutMs);
    // Signals that came before exec() are not repeated, so waiting on a reply that is already done
    // would last until the timeout.
    if (!reply->isFinished() && reply->bytesAvailable() == 0)
        loop.exec();
    // A timeout or a failure without a body leaves nothing to read; an error page with a body
    // counts as reached.
    const bool ok = reply->bytesAvailable() > 0;
    reply->abort();
    delete reply;
    return ok;
}
