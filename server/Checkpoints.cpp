#include "Checkpoints.h"

#include "Database.h"

#include <QFileInfo>

#include <memory>

namespace {

constexpr int kTickMs = 200;
constexpr int kTicksPerCopy = 5; // a copy that does not wait, once a second

} // namespace

Checkpoints::Checkpoints(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
    connect(&m_timer, &QTimer::timeout, this, [this] { startOne(); });
    m_timer.start(kTickMs);
}

Checkpoints::~Checkpoints()
{
    m_timer.stop();
    m_thread.waitForDone();
}

void Checkpoints::startOne()
{
    const bool copy = ++m_ticks % kTicksPerCopy == 0;
    if (m_running.exchange(true))
        return;
    m_thread.start([this, copy] {
        // The connection of the checkpoint thread; only that thread uses it.
        static thread_local std::unique_ptr<Database> db;
        if (!db) {
            db = std::make_unique<Database>();
            if (!db->open(m_path))
                db.reset();
        }
        if (db) {
            if (QFileInfo(m_path + QStringLiteral("-wal")).size() > kEmptyAt)
                db->exec("PRAGMA wal_checkpoint(TRUNCATE)");
            else if (copy)
                db->exec("PRAGMA wal_checkpoint(PASSIVE)");
        }
        m_running = false;
    });
}
