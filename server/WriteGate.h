#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <functional>

class Database;

// Lets a write wait for the state's write lock without holding up the event loop.
//
// Writes wait in one queue, in the order they came, and the event loop never waits
// for the lock: each is begun only once the event loop's connection took the lock,
// without waiting, and holds it for the write (its WriteTransaction goes on in it,
// and a single statement is committed as it runs); the write runs with that
// connection waiting for no further lock, and a lock it took that no write used is
// given back after it. While another program (or the copy of
// the write-ahead log) holds the lock, a thread of its own waits for it on a
// connection of its own, up to the first write's time-out; once it came free, the
// writes are begun one after the other for as long as it stays free, and the thread
// waits again when it is taken meanwhile. Reads go on throughout; a write whose lock
// did not come free within its time-out is refused without having held anything up.
class WriteGate : public QObject
{
public:
    static constexpr int kWaitMs = 2000;

    WriteGate(Database &db, QString path, QObject *parent = nullptr);
    ~WriteGate() override;

    // done(true) once the lock is free (at once when it is and no write waits),
    // done(false) when it did not come free within the time-out; on this object's
    // thread.
    void whenFree(std::function<void(bool)> done);

private:
    // Begins the writes whose lock is free, refuses those out of time, and sets the
    // thread waiting when the lock is taken.
    void pump();
    void probe(int waitMs);

    struct Waiting
    {
        std::function<void(bool)> done;
        QDeadlineTimer deadline;
    };

    Database &m_db;
    QString m_path;
    QThreadPool m_thread;
    bool m_probing = false;
    bool m_pumping = false;
    bool m_pumpQueued = false;
    std::deque<Waiting> m_waiting;
};
