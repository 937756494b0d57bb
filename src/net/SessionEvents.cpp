#include "net/SessionEvents.h"

#include <QCoreApplication>
#include <QThread>

SessionEvents::SessionEvents(QObject *parent)
    : QObject(parent)
{ }

void SessionEvents::announceEnded(const QString &token)
{
    if (token.isEmpty())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    if (QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(app, [token] { announceEnded(token); }, Qt::QueuedConnection);
        return;
    }
    emit sessionEvents()->sessionEnded(token);
}

SessionEvents *sessionEvents()
{
    static SessionEvents events;
    return &events;
}
