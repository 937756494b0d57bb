#include "support/RequestsInFlight.h"

#include "support/ScriptedHttpPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QTest>

namespace {
QList<QNetworkReply *> openReplies()
{
    QList<QNetworkReply *> open;
    if (!qApp)
        return open;
    // The application's network managers are children of the application object.
    for (QNetworkReply *reply : qApp->findChildren<QNetworkReply *>())
        if (!reply->isFinished())
            open.append(reply);
    return open;
}
} // namespace

int RequestsInFlight::count()
{
    return qMax(0, int(openReplies().size()) - ScriptedHttpPeer::unansweredRequests());
}

bool RequestsInFlight::waitUntilAnswered(int timeoutMsec)
{
    const QDeadlineTimer deadline(TestWaits::tryTimeout(timeoutMsec));
    for (;;) {
        // A client sends from the event loop: what is queued gets its reply object
        // now, and answers that start further requests are followed by them.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (count() == 0)
            return true;
        if (!QTest::qWaitFor([] { return count() == 0; }, int(qMax<qint64>(1, deadline.remainingTime())))) {
            for (QNetworkReply *reply : openReplies())
                qWarning("RequestsInFlight: still unanswered: %s", qPrintable(reply->url().path()));
            return false;
        }
    }
}
