#include "model/StoreEvents.h"

#include <QCoreApplication>

StoreEvents::StoreEvents(QObject *parent)
    : QObject(parent)
{ }

StoreEvents *storeEvents()
{
    static StoreEvents *events = [] {
        auto *e = new StoreEvents;
        // Queued listeners and thread affinity follow the main thread, whichever
        // thread asked first.
        if (QCoreApplication *app = QCoreApplication::instance())
            e->moveToThread(app->thread());
        return e;
    }();
    return events;
}
