#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

class TestReachability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void notDeterminedUntilStarted()
    {
        Reachability *r = Reachability::sharedInstance();
        QCOMPARE(Reachability::sharedInstance(), r);
        QCOMPARE(r->status(), int(Reachability::NotDetermined));
        QVERIFY(!r->isReachable());
    }

    void changesArePostedWithTheNewStatus()
    {
        Reachability *r = Reachability::sharedInstance();
        QObject observer;
        QList<int> seen;
        QList<QObject *> senders;
        NotificationCenter::defaultCenter()->addObserver(&observer, Reachability::ReachabilityDidChangeNotification,
                                                         [&](const Notification &n) {
                                                             seen << n.userInfo.value(Reachability::StatusKey).toInt();
                                                             senders << n.object.data();
                                                         });

        r->setStatus(Reachability::NotReachable);
        r->setStatus(Reachability::NotReachable); // no change, no notification
        QCOMPARE(r->status(), 0);
        QVERIFY(!r->isReachable());
        r->setStatus(Reachability::ReachableViaWiFi);
        QVERIFY(r->isReachable());
        r->setStatus(Reachability::ReachableViaWWAN);
        r->setStatus(Reachability::NotDetermined);
        QCOMPARE(seen, (QList<int> {0, 2, 1, -1}));
        QCOMPARE(senders.first(), r);
    }

    void setFromAnotherThreadArrivesOnTheMainThread()
    {
        Reachability *r = Reachability::sharedInstance();
        r->setStatus(Reachability::NotReachable);
        QObject observer;
        Qt::HANDLE deliveredOn = nullptr;
        NotificationCenter::defaultCenter()->addObserver(
            &observer, Reachability::ReachabilityDidChangeNotification,
            [&](const Notification &) { deliveredOn = QThread::currentThreadId(); });
        QThread *worker = QThread::create([r] { r->setStatus(Reachability::ReachableViaWiFi); });
        worker->start();
        QVERIFY(worker->wait(5000));
        delete worker;
        QTRY_VERIFY(deliveredOn != nullptr);
        QCOMPARE(deliveredOn, QThread::currentThreadId());
        QCOMPARE(r->status(), int(Reachability::ReachableViaWiFi));
    }

    void monitoringDeterminesTheStatus()
    {
        Reachability *r = Reachability::sharedInstance();
        r->setStatus(Reachability::NotDetermined);
        r->startMonitoring();
        r->startMonitoring(); // once only
        QVERIFY(r->isMonitoring());
        qInfo("system reachability backend: %s, status %d", r->hasSystemBackend() ? "yes" : "none", r->status());
        if (!r->hasSystemBackend())
            QCOMPARE(r->status(), int(Reachability::ReachableViaWiFi));
        r->stopMonitoring();
        QVERIFY(!r->isMonitoring());
        // Tests can still set the status by hand after monitoring stopped.
        r->setStatus(Reachability::NotReachable);
        QCOMPARE(r->status(), 0);
    }
};

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
