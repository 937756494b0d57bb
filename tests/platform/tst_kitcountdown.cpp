// Screen kit: the countdown button.
#include "platform/UIAnimations.h"
#include "platform/ui/CountdownButton.h"
#include "support/Guards.h"

#include <QSignalSpy>
#include <QtTest>

class TestKitCountdown : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { UIAnimations::setEnabled(false); }

    void titlesEverySecondThenTheEndTitle()
    {
        CountdownButton button;
        button.setText(QStringLiteral("获取验证码"));
        QList<int> asked;
        QList<int> finished;
        button.countDownChanging([&asked](CountdownButton *, int left) {
            asked << left;
            return QStringLiteral("%1秒").arg(left);
        });
        button.countDownFinished([&finished](CountdownButton *b, int left) {
            finished << left;
            b->setEnabled(true);
            return QStringLiteral("重新获取");
        });
        QSignalSpy ended(&button, &CountdownButton::countDownEnded);
        button.setEnabled(false);
        button.startCountDownWithSecond(3);
        QCOMPARE(button.text(), QStringLiteral("3秒"));
        QVERIFY(button.isCounting());
        QCOMPARE(button.secondsLeft(), 3);
        QTRY_COMPARE(ended.size(), 1);
        QCOMPARE(asked, QList<int>({3, 2, 1}));
        QCOMPARE(finished, QList<int>({0}));
        QCOMPARE(button.text(), QStringLiteral("重新获取"));
        QVERIFY(button.isEnabled());
        QVERIFY(!button.isCounting());
        QTest::qWait(200);
        QCOMPARE(ended.size(), 1);
    }

    void restartStopAndNothingLeft()
    {
        CountdownButton button;
        int finishedCalls = 0;
        button.countDownChanging([](CountdownButton *, int left) { return QString::number(left); });
        button.countDownFinished([&finishedCalls](CountdownButton *, int) {
            ++finishedCalls;
            return QStringLiteral("end");
        });
        button.startCountDownWithSecond(30);
        button.startCountDownWithSecond(5); // a restart starts over
        QCOMPARE(button.text(), QStringLiteral("5"));
        button.stopCountDown();
        QVERIFY(!button.isCounting());
        QTest::qWait(400);
        QCOMPARE(button.text(), QStringLiteral("5"));
        QCOMPARE(finishedCalls, 0);
        button.startCountDownWithSecond(0);
        QCOMPARE(button.text(), QStringLiteral("end"));
        QCOMPARE(finishedCalls, 1);
        QVERIFY(!button.isCounting());
    }

    void aSecondTakesASecondWhileAnimationsRun()
    {
        const AnimationsGuard animations(true);
        CountdownButton button;
        button.countDownChanging([](CountdownButton *, int left) { return QString::number(left); });
        QElapsedTimer clock;
        clock.start();
        button.startCountDownWithSecond(2);
        QTRY_COMPARE_WITH_TIMEOUT(button.text(), QStringLiteral("1"), 3000);
        QVERIFY(clock.elapsed() >= 900);
    }
};

QTEST_MAIN(TestKitCountdown)
#include "tst_kitcountdown.moc"
