#include "platform/SerialQueue.h"

#include <QObject>
#include <QThread>

SerialQueue::SerialQueue(const QString &name)
    : m_name(name)
    , m_thread(new QThread)
    , m_worker(new QObject)
    , m_closed(std::make_shared<std::atomic<bool>>(false))
{
    m_thread->setObjectName(name);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

SerialQueue::~SerialQueue()
{
    m_closed->store(true);
    m_thread->quit();
    m_thread->wait();
    // Blocks still waiting were posted to the worker; they go with it.
    delete m_worker;
    delete m_thread;
}

void SerialQueue::async(std::function<void()> block)
{
    if (!block || m_closed->load())
        return;
    QMetaObject::invokeMethod(
        m_worker,
        [closed = m_closed, block = std::move(block)] {
            if (!closed->load())
                block();
        },
        Qt::QueuedConnection);
}

bool SerialQueue::isCurrent() const
{
    return QThread::currentThread() == m_thread;
}
