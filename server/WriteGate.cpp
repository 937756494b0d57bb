#include "WriteGate.h"

#include "Database.h"

#include <memory>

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
    if (m_waiting.empty() && m_db.tryWriteLock()) {
        done(true);
        return;
    }
    m_waiting.push_back(std::move(done));
    if (!m_probing)
        probe();
}

void WriteGate::probe()
{
    m_probing = true;
    m_thread.start([this] {
        // The connection of the gate's thread; only that thread uses it.
        static thread_local std::unique_ptr<Database> db;
        if (!db) {
            db = std::make_unique<Database>();
            if (db->open(m_path))
                db->setBusyTimeout(kWaitMs);
            else
                db.reset();
        }
        const bool free = db && db->exec("BEGIN IMMEDIATE") && db->exec("ROLLBACK");
        if (db)
            db->abandonTransaction();
        QMetaObject::invokeMethod(
            this,
            [this, free] {
                m_probing = false;
                std::vector<std::function<void(bool)>> waiting;
                waiting.swap(m_waiting);
                for (const auto &done : waiting)
                    done(free);
            },
            Qt::QueuedConnection);
    });
}
