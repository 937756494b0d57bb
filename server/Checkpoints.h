#pragma once

#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <atomic>

// Copies the write-ahead log of the state file back into the file, on a thread of
// its own, once a second. Left to SQLite, this happens within a commit now and then
// and holds up the event loop for a while each time; commits only append to the log,
// which survives the end of the process (a crash or kill -9 loses nothing committed).
//
// Such a copy takes what the log held when it began and never waits: under a steady
// stream of commits it never catches up, and the log, which starts again from its
// beginning only once all of it was copied, would grow without end. So the size of
// the log is looked at five times a second, and once it passes kEmptyAt the copy
// waits for the writer (which waits for it in turn, briefly) and for readers, and
// empties the log. The state store empties it itself should this thread fall behind
// (StandinStore.cpp).
class Checkpoints : public QObject
{
public:
    static constexpr qint64 kEmptyAt = 16 * 1024 * 1024;

    explicit Checkpoints(QString path, QObject *parent = nullptr);
    ~Checkpoints() override;

private:
    void startOne();

    QString m_path;
    QThreadPool m_thread;
    QTimer m_timer;
    int m_ticks = 0;
    std::atomic<bool> m_running {false};
};
