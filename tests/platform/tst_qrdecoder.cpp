#include "platform/QRDecoder.h"

#include <QTest>

class TestQRDecoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nullPictureFails()
    {
        const QRDecodeResult r = QRDecoder::decode(QImage());
        QVERIFY(!r.success);
        QVERIFY(!r.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestQRDecoder)
#include "tst_qrdecoder.moc"
