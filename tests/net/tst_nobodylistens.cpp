// An address where nothing answers (support/NobodyListens.h), as the tests of dead
// servers use it: refused at once, and no server can take its port while it is held.
#include "support/NobodyListens.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

class TestNobodyListens : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aConnectIsRefused()
    {
        const NobodyListens nobody;
        QVERIFY(nobody.port() != 0);
        QCOMPARE(nobody.baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(nobody.port()));
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, nobody.port());
        QVERIFY(!socket.waitForConnected(30000));
        QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
    }

    // A server of this process or of a test beside it (QTcpServer asks for the address
    // to be reused) cannot listen on the port.
    void noServerCanTakeThePort()
    {
        const NobodyListens nobody;
        for (const QHostAddress &address : {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::Any)}) {
            QTcpServer server;
            QVERIFY2(!server.listen(address, nobody.port()), qPrintable(address.toString()));
            QCOMPARE(server.serverError(), QAbstractSocket::AddressInUseError);
        }
    }
};

QTEST_GUILESS_MAIN(TestNobodyListens)
#include "tst_nobodylistens.moc"
