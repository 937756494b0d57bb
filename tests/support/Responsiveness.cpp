#include "support/Responsiveness.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

EventLoopWatch::EventLoopWatch(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(50);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { m_longest = qMax(m_longest, m_sinceLast.restart()); });
    m_sinceLast.start();
    m_timer.start();
}

qint64 EventLoopWatch::longestGapMs() const
{
    return qMax(m_longest, m_sinceLast.elapsed());
}

namespace Responsiveness {

qint64 residentMegabytes(qint64 pid)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
    }
    return 0;
}

bool memoryMeasured()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

qint64 busyUntil(const std::function<bool()> &done, int busyMs)
{
    qint64 most = residentMegabytes();
    const QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired()) {
        QThread::msleep(ulong(busyMs));
        most = qMax(most, residentMegabytes());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return qMax(most, residentMegabytes());
}

} // namespace Responsiveness
