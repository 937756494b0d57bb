#include "support/RequestsInFlight.h"

#include "platform/HttpTransfer.h"
#include "support/ScriptedHttpPeer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

int RequestsInFlight::count()
{
    return qMax(0, int(HttpTransfer::runningTransfers().size()) - ScriptedHttpPeer::unansweredRequests());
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
            for (const QUrl &url : HttpTransfer::runningTransfers())
                qWarning("RequestsInFlight: still unanswered: %s", qPrintable(url.path()));
            return false;
        }
    }
}
