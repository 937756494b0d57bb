#include "Checkpoints.h"

#include "Database.h"

#include <memory>

Checkpoints::Checkpoints(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
    connect(&m_timer, &QTimer::timeout, this, [this] { startOne(); });
    m_timer.start(1000);
}

Checkpoints::~Checkpoints()
{
    m_timer.stop();
    m_thread.waitForDone();
}

void Checkpoints::startOne()
{
    if (m_running.exchange(true))
        return;
    m_thread.start([this] {
        // The connection of the checkpoint thread; only that thread uses it.
        static thread_local std::unique_ptr<Database> db;
        if (!db) {
            db = std::make_unique<Database>();
            if (!db->open(m_path))
                db.reset();
        }
        if (db)
            db->exec("PRAGMA wal_checkpoint(PASSIVE)");
        m_running = false;
    });
}
