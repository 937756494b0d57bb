#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <utility>

// A small pool of threads for the work that would hold up the event loop, and so
// both servers: password hashing and picture decoding. The result comes back to the
// thread of this object (the event loop), where the state is touched. Each job
// belongs to a client (its address): one client may have a quarter of the jobs that
// may wait, so a flood of sign-ins or pictures from one address leaves room for
// everyone else.
class Workers : public QObject
{
public:
    // At most `threads` jobs run at once and `maxWaiting` wait or run, a quarter of
    // them (at least one) of one client.
    Workers(int threads, int maxWaiting, QObject *parent = nullptr);
    ~Workers() override;

    // Runs work() on a worker thread, then done(result) on this object's thread.
    // False, and nothing runs, when too many jobs wait already, in all or of the client.
    template<typename Work, typename Done>
    bool run(const QString &client, Work work, Done done)
    {
        if (m_waiting >= m_maxWaiting || m_waitingByClient.value(client) >= m_maxWaitingPerClient)
            return false;
        ++m_waiting;
        ++m_waitingByClient[client];
        m_pool.start([this, client, work = std::move(work), done = std::move(done)]() mutable {
            yieldToEventLoop();
            auto result = work();
            QMetaObject::invokeMethod(
                this,
                [this, client, result = std::move(result), done = std::move(done)]() mutable {
                    --m_waiting;
                    if (--m_waitingByClient[client] <= 0)
                        m_waitingByClient.remove(client);
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
        return true;
    }

    int waiting() const { return m_waiting; }

private:
    // Lowers the calling worker thread below the event loop's thread (once per thread):
    // a wave of sign-ins must not slow down every other request.
    static void yieldToEventLoop();

    QThreadPool m_pool;
    int m_maxWaiting;
    int m_maxWaitingPerClient;
    int m_waiting = 0;                      // touched on this object's thread only
    QHash<QString, int> m_waitingByClient; // likewise
};
