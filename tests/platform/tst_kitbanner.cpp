// Screen kit: the banner (remote or local pictures, page dots, turning by itself and
// by hand, taps) and the paged screen with its title bar.
#include "platform/ImageLoader.h"
#include "platform/UIAnimations.h"
#include "platform/ui/BannerView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PagerViewController.h"
#include "platform/ui/PagingScrollView.h"
#include "platform/ui/Window.h"
#include "support/ScriptedHttpPeer.h"
#include "support/TestHome.h"
#include "support/TestPictures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using TestPictures::centre;
using TestPictures::png;

namespace {
class Pager : public PagerViewController
{
public:
    QStringList titles = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")};
    QList<int> asked;
    QList<int> became;

protected:
    QStringList titlesForPages() override { return titles; }
    QWidget *viewForPageAtIndex(int index) override
    {
        asked << index;
        auto *label = new QLabel(titles.value(index));
        label->setObjectName(QStringLiteral("page%1").arg(index));
        return label;
    }
    void pageDidBecomeCurrent(int index, QWidget *view) override
    {
        became << index;
        QVERIFY(view);
        QCOMPARE(view->objectName(), QStringLiteral("page%1").arg(index));
    }
};
} // namespace

class TestKitBanner : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private Q_SLOTS:
    void initTestCase() { UIAnimations::setEnabled(false); }
    void init()
    {
        m_home = std::make_unique<TestHome>();
        ImageLoader::sharedLoader()->clearMemory();
    }
    void cleanup() { m_home.reset(); }

    void remotePicturesWithPlaceholder()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "image/png", png(Qt::red)));
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "text/html", "<html>not a picture</html>"));
        QImage placeholder(4, 4, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        BannerView banner;
        banner.resize(375, 200);
        banner.setAutoScroll(false);
        banner.setPlaceholderImage(placeholder);
        banner.setImageURLStringsGroup({peer.url(QStringLiteral("/a.png")), peer.url(QStringLiteral("/b.png"))});
        QVERIFY(banner.showsRemoteImages());
        QCOMPARE(banner.numberOfItems(), 2);
        QCOMPARE(centre(banner.imageViewAtIndex(0)->image()), QColor(Qt::gray));
        QTRY_COMPARE(peer.requests().size(), 2);
        // Whichever request was answered with the picture shows it; the other keeps the placeholder.
        const int good = peer.requests().at(0).path == QStringLiteral("/a.png") ? 0 : 1;
        QTRY_COMPARE(centre(banner.imageViewAtIndex(good)->image()), QColor(Qt::red));
        QTest::qWait(20);
        QCOMPARE(centre(banner.imageViewAtIndex(1 - good)->image()), QColor(Qt::gray));
        QVERIFY(banner.imageViewAtIndex(1 - good)->isShowingPlaceholder());
    }

    void localPictures()
    {
        QImage blue(10, 10, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        QImage placeholder(4, 4, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        BannerView banner;
        banner.resize(375, 200);
        banner.setPlaceholderImage(placeholder);
        banner.setLocalizationImagesGroup({blue, QStringLiteral("no_such_picture"), 42});
        QVERIFY(!banner.showsRemoteImages());
        QCOMPARE(banner.numberOfItems(), 3);
        QCOMPARE(centre(banner.imageViewAtIndex(0)->image()), QColor(Qt::blue));
        QCOMPARE(centre(banner.imageViewAtIndex(1)->image()), QColor(Qt::gray));
        QCOMPARE(centre(banner.imageViewAtIndex(2)->image()), QColor(Qt::gray));

        // An empty group shows nothing and no dots.
        banner.setLocalizationImagesGroup({});
        QCOMPARE(banner.numberOfItems(), 0);
        QVERIFY(banner.pageControlRect().isEmpty());
        QCOMPARE(banner.currentIndex(), -1);
    }

    void turnsByItselfAndByHand()
    {
        QImage a(10, 10, QImage::Format_RGB32);
        a.fill(Qt::red);
        BannerView banner;
        banner.resize(375, 200);
        banner.show();
        QSignalSpy scrolled(&banner, &BannerView::didScrollToIndex);
        banner.setAutoScrollTimeInterval(2000);
        banner.setLocalizationImagesGroup({a, a, a});
        QCOMPARE(banner.currentIndex(), 0);
        // Turns to 1, 2, then back to 0.
        QTRY_COMPARE(banner.currentIndex(), 1);
        QTRY_COMPARE(banner.currentIndex(), 2);
        QTRY_COMPARE(banner.currentIndex(), 0);
        QVERIFY(scrolled.size() >= 3);

        banner.setAutoScroll(false);
        banner.scrollToIndex(2, false);
        QCOMPARE(banner.currentIndex(), 2);

        // A tap reports the picture shown; a drag turns the page instead.
        QSignalSpy selected(&banner, &BannerView::didSelectItemAtIndex);
        QWidget *surface = banner.findChild<PagingScrollView *>()->contentView();
        const QPoint middle = surface->mapFrom(&banner, QPoint(187, 100));
        QTest::mouseClick(surface, Qt::LeftButton, {}, middle);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().at(0).toInt(), 2);
        QTest::mousePress(surface, Qt::LeftButton, {}, middle);
        QTest::mouseMove(surface, middle + QPoint(150, 0));
        QTest::mouseRelease(surface, Qt::LeftButton, {}, middle + QPoint(150, 0));
        QCOMPARE(selected.size(), 1);
        QTRY_COMPARE(banner.currentIndex(), 1);
    }

    void pageDotsAlignAndFollowThePictures()
    {
        QImage a(10, 10, QImage::Format_RGB32);
        a.fill(Qt::red);
        BannerView banner;
        banner.resize(375, 200);
        banner.setAutoScroll(false);
        banner.setLocalizationImagesGroup({a, a, a, a});
        const QRect centred = banner.pageControlRect();
        QVERIFY(qAbs(centred.center().x() - 187) <= 2);
        banner.setPageControlAlignment(BannerView::PageControlAlignmentRight);
        banner.setPageControlStyle(BannerView::PageControlStyleAnimated);
        const QRect right = banner.pageControlRect();
        QVERIFY(right.right() > 340);
        QVERIFY(right.bottom() < 200);
        // One picture: no dots.
        banner.setLocalizationImagesGroup({a});
        QVERIFY(banner.pageControlRect().isEmpty());
    }

    void pagerAsksLazilyAndReportsEachNewCurrentPage()
    {
        Window window;
        auto *pager = new Pager;
        window.resize(375, 667);
        window.setRootViewController(pager);
        window.show();
        QTRY_VERIFY(pager->isOnScreen());
        QCOMPARE(pager->numberOfPages(), 3);
        // The first page shown counts as having become current; the others are not made yet.
        QCOMPARE(pager->became, QList<int>({0}));
        QVERIFY(pager->pageViewAtIndex(0));
        QVERIFY(!pager->pageViewAtIndex(2));

        // Tapping a title moves there and reports it once.
        pager->titleBar()->titleButton(2)->click();
        QCOMPARE(pager->currentPageIndex(), 2);
        QCOMPARE(pager->became, QList<int>({0, 2}));
        QCOMPARE(pager->titleBar()->selectedIndex(), 2);
        QVERIFY(pager->pageViewAtIndex(2)->isVisible());

        // Moving to the current page reports nothing; back and forth reports each time.
        pager->moveToPage(2, false);
        pager->moveToPage(1, true);
        pager->moveToPage(2, true);
        QCOMPARE(pager->became, QList<int>({0, 2, 1, 2}));
        // Each view was asked for once.
        QCOMPARE(pager->asked.count(2), 1);
        // Out of range goes to the last page.
        pager->moveToPage(9, false);
        QCOMPARE(pager->currentPageIndex(), 2);

        // The arrow key moves to the page beside it.
        pager->pagingView()->setFocus();
        QTest::keyClick(pager->pagingView(), Qt::Key_Left);
        QTRY_COMPARE(pager->currentPageIndex(), 1);
        QCOMPARE(pager->became.last(), 1);
    }

    void pagerMovedBeforeItShowsReportsThatPageOnly()
    {
        Pager pager;
        pager.resize(375, 600);
        pager.moveToPage(1, false);
        QCOMPARE(pager.became, QList<int>({1}));
        pager.show();
        QTest::qWait(10);
        QCOMPARE(pager.became, QList<int>({1}));
        QCOMPARE(pager.asked, QList<int>({1}));
    }
};

QTEST_MAIN(TestKitBanner)
#include "tst_kitbanner.moc"
