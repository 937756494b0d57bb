// Screen kit: screens observing the notification centre.
#include "platform/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <QtTest>

class TestKitNotifications : public QObject
{
    Q_OBJECT
private slots:
    void notificationsReachLiveScreensOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("login") << "kUserLoginNotification";
        QTest::newRow("user info") << "kUserInfoUpdateNotification";
        QTest::newRow("new result") << "kNewDetectResultNotification";
        QTest::newRow("foreground") << "EnterForeground";
    }

    void notificationsReachLiveScreensOnly()
    {
        QFETCH(QString, name);
        NotificationCenter *center = NotificationCenter::defaultCenter();
        auto *kept = new ViewController;
        auto *gone = new ViewController;
        QStringList heard;
        center->addObserver(kept, name, [&](const Notification &n) { heard << "kept:" + n.name; });
        center->addObserver(gone, name, [&](const Notification &n) { heard << "gone:" + n.name; });
        QCOMPARE(center->observerCount(name), 2);
        delete gone;
        QCOMPARE(center->observerCount(name), 1);

        QObject sender;
        center->postNotification(name, &sender);
        QCOMPARE(heard, QStringList({"kept:" + name}));

        // A screen deleted from the event loop (a popped screen) stops listening too.
        kept->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        center->postNotification(name);
        QCOMPARE(heard.size(), 1);
    }

    void postingFromAnotherThreadArrivesOnTheMainThread()
    {
        NotificationCenter *center = NotificationCenter::defaultCenter();
        ViewController screen;
        QThread *deliveredOn = nullptr;
        center->addObserver(&screen, QStringLiteral("kNewDetectResultNotification"),
                            [&](const Notification &) { deliveredOn = QThread::currentThread(); });
        QThread *worker =
            QThread::create([center] { center->postNotification(QStringLiteral("kNewDetectResultNotification")); });
        worker->start();
        worker->wait();
        delete worker;
        QTRY_VERIFY(deliveredOn != nullptr);
        QCOMPARE(deliveredOn, QCoreApplication::instance()->thread());
    }
};

QTEST_MAIN(TestKitNotifications)
#include "tst_kitnotifications.moc"
