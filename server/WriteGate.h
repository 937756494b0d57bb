#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <vector>

class Database;

// Lets a write wait for the state's write lock without holding up the event loop.
//
// A write is begun only once the lock was free a moment before: whenFree() looks
// at once on the event loop's connection, without waiting; while another program
// (or the copy of the write-ahead log) holds the lock, a thread of its own waits for
// it on a connection of its own, up to the write's time-out, and the writes waiting
// meanwhile are told together, on the event loop, whether it came free. Reads go on
// meanwhile; a write whose lock did not come free in time is refused without having
// held anything up.
class WriteGate : public QObject
{
public:
    static constexpr int kWaitMs = 2000;

    WriteGate(Database &db, QString path, QObject *parent = nullptr);
    ~WriteGate() override;

    // done(true) once the lock is free (at once when it is), done(false) when it did
    // not come free within the time-out; on this object's thread.
    void whenFree(std::function<void(bool)> done);

private:
    void probe();

    Database &m_db;
    QString m_path;
    QThreadPool m_thread;
    bool m_probing = false;
    std::vector<std::function<void(bool)>> m_waiting;
};
