#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <utility>

// A small pool of threads for the work that would hold up the event loop, and so
// both servers: password hashing and picture decoding. The result comes back to the
// thread of this object (the event loop), where the state is touched. Each job
// belongs to a client (its address) and weighs what it costs, known before it is
// queued: a password check one, a picture more by its pixels. One client may have a
// quarter of the weight that may wait, so a flood of sign-ins or pictures from one
// address leaves room for everyone else; jobs heavier than one (pictures) may take
// half of it together and are taken after the light ones, so that pictures from any
// number of clients leave room and time for sign-ins.
class Workers : public QObject
{
public:
    // At most `threads` jobs run at once and jobs of `maxWaiting` weight wait or run,
    // a quarter of it (at least one) of one client, half of it of jobs heavier than one.
    Workers(int threads, int maxWaiting, QObject *parent = nullptr);
    ~Workers() override;

    // Runs work() on a worker thread, then done(result) on this object's thread.
    // False, and nothing runs, when too many jobs wait already, in all or of the client.
    template<typename Work, typename Done>
    bool run(const QString &client, int weight, Work work, Done done)
    {
        weight = qMax(1, weight);
        const bool heavy = weight > 1;
        if (m_waiting + weight > m_maxWaiting || m_waitingByClient.value(client) + weight > m_maxWaitingPerClient
            || (heavy && m_heavy + weight > m_maxWaiting / 2))
            return false;
        m_waiting += weight;
        m_waitingByClient[client] += weight;
        m_heavy += heavy ? weight : 0;
        m_pool.start(
            [this, client, weight, heavy, work = std::move(work), done = std::move(done)]() mutable {
                yieldToEventLoop();
                auto result = work();
                QMetaObject::invokeMethod(
                    this,
                    [this, client, weight, heavy, result = std::move(result), done = std::move(done)]() mutable {
                        m_waiting -= weight;
                        m_heavy -= heavy ? weight : 0;
                        if ((m_waitingByClient[client] -= weight) <= 0)
                            m_waitingByClient.remove(client);
                        done(std::move(result));
                    },
                    Qt::QueuedConnection);
            },
            heavy ? 0 : 1);
        return true;
    }
    // A job of weight one (a password check).
    template<typename Work, typename Done>
    bool run(const QString &client, Work work, Done done)
    {
        return run(client, 1, std::move(work), std::move(done));
    }

    int waiting() const { return m_waiting; }

private:
    // Lowers the calling worker thread below the event loop's thread (once per thread):
    // a wave of sign-ins must not slow down every other request.
    static void yieldToEventLoop();

    QThreadPool m_pool;
    int m_maxWaiting;
    int m_maxWaitingPerClient;
    int m_waiting = 0;                      // weight; touched on this object's thread only
    int m_heavy = 0;                        // of it, jobs heavier than one; likewise
    QHash<QString, int> m_waitingByClient; // likewise
};
