#include "Workers.h"

Workers::Workers(int threads, int maxWaiting, QObject *parent)
    : QObject(parent)
    , m_maxWaiting(maxWaiting)
{
    m_pool.setMaxThreadCount(qMax(1, threads));
}

Workers::~Workers()
{
    m_pool.waitForDone();
}
