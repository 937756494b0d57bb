#include "net/DetectServerEvents.h"

DetectServerEvents::DetectServerEvents(QObject *parent)
    : QObject(parent)
{ }

DetectServerEvents *detectServerEvents()
{
    static DetectServerEvents events;
    return &events;
}
