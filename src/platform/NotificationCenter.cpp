#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

NotificationCenter *NotificationCenter::defaultCenter()
{
    static NotificationCenter *center = [] {
        auto *c = new NotificationCenter;
        // Deliveries queued from other threads run on the main thread, whichever
        // thread asked for the centre first.
        if (QCoreApplication *app = QCoreApplication::instance())
            c->moveToThread(app->thread());
        return c;
    }();
    return center;
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler)
{
    if (!observer || !handler)
        return;
    bool known = false;
    for (const auto &list : std::as_const(m_entries))
        for (const Entry &e : list)
            known = known || e.key == observer;
    if (!known)
        connect(observer, &QObject::destroyed, this, [this, observer] { forget(observer); });
    m_entries[name].push_back(Entry {observer, observer, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!name.isEmpty() && it.key() != name)
            continue;
        auto &list = it.value();
        list.erase(std::remove_if(list.begin(), list.end(), [observer](const Entry &e) { return e.key == observer; }),
                   list.end());
    }
}

void NotificationCenter::forget(QObject *observer)
{
    removeObserver(observer);
}

void NotificationCenter::postNotification(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    Notification n {name, object, userInfo};
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            this, [this, n] { deliver(n); }, Qt::QueuedConnection);
        return;
    }
    deliver(n);
}

void NotificationCenter::deliver(const Notification &notification)
{
    // Copy first: a handler may add or remove observers while we deliver.
    const std::vector<Entry> list = m_entries.value(notification.name);
    for (const Entry &e : list) {
        if (!e.observer)
            continue;
        // Skip handlers removed by an earlier handler of this delivery.
        const auto &current = m_entries.value(notification.name);
        const bool stillThere = std::any_of(current.begin(), current.end(), [&e](const Entry &c) {
            return c.key == e.key && c.handler.target_type() == e.handler.target_type();
        });
        if (stillThere)
            e.handler(notification);
    }
}

int NotificationCenter::observerCount(const QString &name) const
{
    int n = 0;
    for (const Entry &e : m_entries.value(name))
        n += e.observer ? 1 : 0;
    return n;
}
