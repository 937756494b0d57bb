#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;
class QObject;

// A serial queue: one worker thread of its own that runs the blocks handed to it
// one after another, in the order they were given. Blocks run on that thread only;
// the thread lives as long as the queue.
//
// Ending the queue drops the blocks that have not started yet and waits for the one
// that runs, so a block never outlives the queue (nor the object that owns both).
class SerialQueue
{
public:
    explicit SerialQueue(const QString &name);
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString name() const { return m_name; }

    // Runs the block later on the queue's thread; returns at once.
    void async(std::function<void()> block);

    // True when called from the queue's own thread.
    bool isCurrent() const;

private:
    QString m_name;
    QThread *m_thread = nullptr;
    QObject *m_worker = nullptr;
    std::shared_ptr<std::atomic<bool>> m_closed;
};
