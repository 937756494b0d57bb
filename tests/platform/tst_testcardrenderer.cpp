#include "support/TestCardRenderer.h"

#include <QTest>

class TestTestCardRenderer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeholder() { }
};

QTEST_GUILESS_MAIN(TestTestCardRenderer)
#include "tst_testcardrenderer.moc"
