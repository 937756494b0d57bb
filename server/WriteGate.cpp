#include "WriteGate.h"

#include "Database.h"

#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// Writes begun in one turn of the event loop, at most: a queue of them leaves room
// for the reads between.
constexpr int kWritesPerTurn = 8;

} // namespace

WriteGate::WriteGate(Database &db, QString path, QObject *parent)
    : QObject(parent)
    , m_db(db)
    , m_path(std::move(path))
{
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
}

WriteGate::~WriteGate()
{
    m_thread.waitForDone();
}

void WriteGate::whenFree(std::function<void(bool)> done)
{
    m_waiting.push_back(Waiting {std::move(done), QDeadlineTimer(kWaitMs)});
    if (!m_pumping && !m_probing && !m_pumpQueued)
        pump();
}

void WriteGate::pump()
{
    m_pumpQueued = false;
    m_pumping = true;
    int begun = 0;
    while (!m_waiting.empty() && !m_probing) {
        if (m_waiting.front().deadline.hasExpired()) {
            const auto done = std::move(m_waiting.front().done);
            m_waiting.pop_front();
            done(false);
            continue;
        }
        if (begun == kWritesPerTurn) {
            m_pumpQueued = true;
            QMetaObject::invokeMethod(this, [this] { pump(); }, Qt::QueuedConnection);
            break;
        }
        if (!m_db.holdWriteLock()) {
            probe(int(qMax<qint64>(1, m_waiting.front().deadline.remainingTime())));
            break;
        }
        const auto done = std::move(m_waiting.front().done);
        m_waiting.pop_front();
        ++begun;
        {
            const Database::NoWaiting now(m_db);
            done(true);
        }
        m_db.releaseWriteLock();
    }
    m_pumping = false;
}

void WriteGate::probe(int waitMs)
{
    m_probing = true;
    m_thread.start([this, waitMs] {
        // The connection of the gate's thread; only that thread uses it.
        static thread_local std::unique_ptr<Database> db;
        if (!db) {
            db = std::make_unique<Database>();
            if (!db->open(m_path))
                db.reset();
        }
        if (db) {
            db->setBusyTimeout(waitMs);
            // Taken and given back: the lock was free a moment ago, the event loop's
            // connection may take it now. A lock not had in time is no fault to log.
            if (sqlite3_exec(db->handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK)
                sqlite3_exec(db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            db->abandonTransaction();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_probing = false;
                pump();
            },
            Qt::QueuedConnection);
    });
}
