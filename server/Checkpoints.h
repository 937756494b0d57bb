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
class Checkpoints : public QObject
{
public:
    explicit Checkpoints(QString path, QObject *parent = nullptr);
    ~Checkpoints() override;

private:
    void startOne();

    QString m_path;
    QThreadPool m_thread;
    QTimer m_timer;
    std::atomic<bool> m_running {false};
};
