#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

// A posted notification: its name, the object that posted it (may be null) and extra values.
struct Notification
{
    QString name;
    QPointer<QObject> object;
    QVariantMap userInfo;
};

// Named notifications, delivered on the main thread. An observer is a QObject: its
// handlers are dropped automatically when it is destroyed, so a handler never runs
// for a destroyed observer. Posting on the main thread delivers at once, in the order
// the observers were added; posting from another thread queues the delivery to the
// main thread.
class NotificationCenter : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter *defaultCenter();

    void addObserver(QObject *observer, const QString &name, Handler handler);
    // Removes the observer's handlers for that name, or for every name when name is empty.
    void removeObserver(QObject *observer, const QString &name = QString());
    void postNotification(const QString &name, QObject *object = nullptr, const QVariantMap &userInfo = QVariantMap());

    // Number of live observers of a name (for tests and diagnostics).
    int observerCount(const QString &name) const;

private:
    struct Entry
    {
        QPointer<QObject> observer;
        QObject *key = nullptr;
        Handler handler;
    };
    void deliver(const Notification &notification);
    void forget(QObject *observer);

    QHash<QString, std::vector<Entry>> m_entries;
};
