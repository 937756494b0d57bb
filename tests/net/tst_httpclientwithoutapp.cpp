#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

// A request made before (or without) an application object is a programming error:
// a debug build stops at it. Otherwise the failure handler runs once, inside the
// call, since no event loop could call back later, and the client object is gone.
// This test runs without an application object.
class TestHttpClientWithoutApp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void failsAtOnceAndCleansUp_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("GET") << 0;
        QTest::newRow("POST") << 1;
        QTest::newRow("multipart") << 2;
    }

    void failsAtOnceAndCleansUp()
    {
#ifndef QT_NO_DEBUG
        QSKIP("a debug build stops at the request");
#endif
        QFETCH(int, method);
        QVERIFY(!QCoreApplication::instance());
        int failures = 0, successes = 0;
        HttpError error;
        auto *client = new HttpClient;
        bool destroyed = false;
        connect(client, &QObject::destroyed, [&destroyed] { destroyed = true; });
        const QUrl url(QStringLiteral("http://127.0.0.1:9/x"));
        auto success = [&](const HttpResponse &) { ++successes; };
        auto failure = [&](const HttpError &e) {
            ++failures;
            error = e;
        };
        if (method == 0)
            client->GET(url, {}, success, failure);
        else if (method == 1)
            client->POST(url, {{QStringLiteral("k"), 1}}, success, failure);
        else
            client->POSTMultipart(url, {}, {HttpFilePart {"f", "a.jpg", "image/jpeg", "x"}}, success, failure);
        QCOMPARE(failures, 1);
        QCOMPARE(successes, 0);
        QCOMPARE(error.kind, HttpError::Other);
        QVERIFY(!error.description.isEmpty());
        QVERIFY(destroyed);
    }
};

QTEST_APPLESS_MAIN(TestHttpClientWithoutApp)
#include "tst_httpclientwithoutapp.moc"
