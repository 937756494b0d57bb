#include "Workers.h"

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

Workers::Workers(int threads, int maxWaiting, QObject *parent)
    : QObject(parent)
    , m_maxWaiting(maxWaiting)
    , m_maxWaitingPerClient(qMax(1, maxWaiting / 4))
{
    m_pool.setMaxThreadCount(qMax(1, threads));
}

Workers::~Workers()
{
    m_pool.waitForDone();
}

void Workers::yieldToEventLoop()
{
#ifdef Q_OS_LINUX
    thread_local bool lowered = false;
    if (!lowered) {
        setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 5);
        lowered = true;
    }
#endif
}
