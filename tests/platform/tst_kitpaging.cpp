// Screen kit: the paging scroll view comes to rest on whole pages, whatever moves it.
#include "platform/UIAnimations.h"
#include "platform/ui/PagingScrollView.h"

#include <QtTest>

namespace {
constexpr int kWidth = 300;
constexpr int kPages = 4;

struct Pager
{
    PagingScrollView view;
    Pager()
    {
        view.resize(kWidth, 200);
        view.setPageCount(kPages);
        view.show();
    }
};
} // namespace

class TestKitPaging : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { UIAnimations::setEnabled(false); }

    void keysGoToAWholePage_data()
    {
        QTest::addColumn<bool>("animated");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("pages"); // the page after each key
        const QList<int> arrows {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right,
                                 Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Left};
        const QList<int> arrowPages {1, 2, 3, 3, 3, 2, 1, 0, 0};
        const QList<int> pageKeys {Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_PageUp, Qt::Key_PageUp};
        const QList<int> pageKeyPages {1, 2, 1, 0, 0};
        const QList<int> ends {Qt::Key_End, Qt::Key_End, Qt::Key_Home, Qt::Key_Right, Qt::Key_End, Qt::Key_Home};
        const QList<int> endPages {3, 3, 0, 1, 3, 0};
        for (bool animated : {false, true}) {
            const char *how = animated ? "gliding" : "at once";
            QTest::addRow("arrows, %s", how) << animated << arrows << arrowPages;
            QTest::addRow("page up and down, %s", how) << animated << pageKeys << pageKeyPages;
            QTest::addRow("home and end, %s", how) << animated << ends << endPages;
        }
    }

    void keysGoToAWholePage()
    {
        QFETCH(bool, animated);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, pages);
        UIAnimations::setEnabled(animated);
        Pager p;
        for (int i = 0; i < keys.size(); ++i) {
            QTest::keyClick(&p.view, Qt::Key(keys.at(i)));
            QTRY_COMPARE(p.view.contentOffsetX(), pages.at(i) * kWidth);
            QCOMPARE(p.view.currentPage(), pages.at(i));
        }
    }

    // Keys pressed while a glide is under way count from where it ends.
    void keysDuringAGlideCountFromItsEnd()
    {
        UIAnimations::setEnabled(true);
        Pager p;
        QTest::keyClick(&p.view, Qt::Key_Right);
        QTest::keyClick(&p.view, Qt::Key_Right);
        QCOMPARE(p.view.targetPage(), 2);
        QTRY_COMPARE(p.view.contentOffsetX(), 2 * kWidth);
    }

    // Every step of a move is announced, the last one on the whole page.
    void everyMovementIsAnnounced()
    {
        UIAnimations::setEnabled(true);
        Pager p;
        QList<int> offsets;
        connect(&p.view, &PagingScrollView::contentOffsetChanged, this, [&](int x) { offsets << x; });
        p.view.scrollToPage(1, true);
        QTRY_COMPARE(p.view.contentOffsetX(), kWidth);
        QVERIFY2(offsets.size() > 2, "the glide moves in steps");
        QCOMPARE(offsets.last(), kWidth);
    }

    void wheelAndDragTurnOnePage()
    {
        Pager p;
        const auto turn = [&p](const QPoint &delta) {
            QWheelEvent e(QPointF(10, 10), p.view.mapToGlobal(QPointF(10, 10)), QPoint(), delta, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(p.view.viewport(), &e);
            return e.isAccepted();
        };
        // A sideways wheel turns a page; an upright one turns none and goes on to the
        // widgets around the view.
        QVERIFY(turn(QPoint(-120, 0)));
        QCOMPARE(p.view.contentOffsetX(), kWidth);
        QVERIFY(!turn(QPoint(0, -120)));
        QVERIFY(!turn(QPoint(0, 120)));
        QVERIFY(!turn(QPoint(10, -240)));
        QCOMPARE(p.view.contentOffsetX(), kWidth);

        // A short flick back, a sixth of a page and a little more.
        QWidget *content = p.view.contentView();
        QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, QPoint(400, 100));
        QTest::mouseMove(content, QPoint(452, 100));
        QCOMPARE(p.view.contentOffsetX(), kWidth - 52);
        QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, QPoint(452, 100));
        QCOMPARE(p.view.contentOffsetX(), 0);

        // Less than that stays on the page.
        QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
        QTest::mouseMove(content, QPoint(170, 100));
        QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, QPoint(170, 100));
        QCOMPARE(p.view.contentOffsetX(), 0);
    }

    void aNewWidthKeepsThePage()
    {
        Pager p;
        p.view.scrollToPage(2, false);
        p.view.resize(360, 240);
        QCOMPARE(p.view.contentView()->size(), QSize(kPages * 360, 240));
        QCOMPARE(p.view.contentOffsetX(), 2 * 360);
        QTest::keyClick(&p.view, Qt::Key_End);
        QCOMPARE(p.view.contentOffsetX(), 3 * 360);
    }
};

QTEST_MAIN(TestKitPaging)
#include "tst_kitpaging.moc"
