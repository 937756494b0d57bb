// The image loader and its view hookup: shared downloads, the latest request of a
// view wins, failures keep the placeholder, the disk cache serves a restart without
// the server, and the memory cache keeps to its budget.
#include "platform/HttpClient.h"
#include "platform/ImageLoader.h"
#include "platform/ui/ImageView.h"
#include "support/Responsiveness.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "support/TestPictures.h"

#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <cstdio>
#include <memory>

namespace {
using TestPictures::centre;
using TestPictures::png;

ScriptedHttpPeer::Reply picture(const QColor &color, const QSize &size = QSize(8, 6))
{
    return ScriptedHttpPeer::Reply::make(200, "image/png", png(color, size));
}

// A picture that keeps a decoder busy for the better part of an hour: 4096 x 4096
// pixels, within the pixel budget, whose last scan comes 200,000 times (11 MB).
QByteArray endlessDecodeJpeg()
{
    return TestPictures::progressiveJpeg(QSize(4096, 4096), 200000);
}

constexpr char kDecodeThenQuit[] = "KELVURA_TEST_DECODE_THEN_QUIT";

// The child process of decodersAreNotWaitedForAtQuit(): starts decoding a picture
// that never ends in time, says so, and quits.
int decodeThenQuit(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestHome home;
    ScriptedHttpPeer peer;
    peer.setDefaultReply(ScriptedHttpPeer::Reply::make(200, "image/jpeg", endlessDecodeJpeg()));
    auto *loader = new ImageLoader(&app);
    loader->setMaxJpegScans(0); // every scan is decoded
    loader->fetchImage(&app, QUrl(peer.url("/slow.jpg")), [](const QImage &, const QUrl &) {
        std::printf("decoded\n");
        std::fflush(stdout);
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (loader->decodesRunning() == 0)
            return;
        poll.stop();
        std::printf("decoding\n");
        std::fflush(stdout);
        app.quit();
    });
    poll.start(10);
    return app.exec();
}

} // namespace

class TestImageLoader : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ImageLoader> m_loader;

private Q_SLOTS:
    void init()
    {
        m_home = std::make_unique<TestHome>();
        m_loader = std::make_unique<ImageLoader>();
    }
    void cleanup()
    {
        m_loader.reset();
        m_home.reset();
    }

    void twoViewsShareOneDownload()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(picture(Qt::red));
        QObject a, b;
        QImage gotA, gotB;
        const QUrl url(peer.url("/p/one.png"));
        m_loader->loadImage(&a, url, [&](const QImage &i, const QUrl &) { gotA = i; });
        m_loader->loadImage(&b, url, [&](const QImage &i, const QUrl &) { gotB = i; });
        QTRY_VERIFY(!gotA.isNull() && !gotB.isNull());
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(m_loader->downloadsStarted(), 1);
        QCOMPARE(centre(gotA), QColor(Qt::red));

        // Later requests come from memory, synchronously.
        QImage again;
        m_loader->loadImage(&a, url, [&](const QImage &i, const QUrl &) { again = i; });
        QVERIFY(!again.isNull());
        QCOMPARE(peer.requests().size(), 1);
    }

    void latestRequestForATargetWins()
    {
        ScriptedHttpPeer peer;
        // The first address answers last: its picture must not replace the second.
        peer.enqueue(picture(Qt::red));
        peer.enqueue(picture(Qt::blue));
        QObject view;
        QList<QColor> shown;
        m_loader->loadImage(&view, QUrl(peer.url("/old.png")),
                            [&](const QImage &i, const QUrl &) { shown.append(centre(i)); });
        m_loader->loadImage(&view, QUrl(peer.url("/new.png")),
                            [&](const QImage &i, const QUrl &) { shown.append(centre(i)); });
        QTRY_COMPARE(peer.requests().size(), 2);
        QTRY_COMPARE(m_loader->downloadsRunning(), 0);
        QCOMPARE(shown.size(), 1);
        // Whichever download finished first, the view got the picture of its latest address.
        const QString newPath = QStringLiteral("/new.png");
        const QColor expected = peer.requests().at(0).path == newPath ? QColor(Qt::red) : QColor(Qt::blue);
        QCOMPARE(shown.first(), expected);

        // A destroyed target gets nothing.
        peer.enqueue(picture(Qt::green));
        bool called = false;
        {
            QObject gone;
            m_loader->loadImage(&gone, QUrl(peer.url("/third.png")),
                                [&](const QImage &, const QUrl &) { called = true; });
        }
        QTRY_COMPARE(m_loader->downloadsRunning(), 0);
        QVERIFY(!called);
    }

    void failuresGiveNoPicture_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        QTest::newRow("not a picture") << ScriptedHttpPeer::Reply::make(200, "image/png", "<html>nope</html>");
        QTest::newRow("svg text") << ScriptedHttpPeer::Reply::make(
            200, "image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'/>");
        QTest::newRow("status 404") << ScriptedHttpPeer::Reply::make(404, "image/png", png(Qt::red));
        QTest::newRow("status 500") << ScriptedHttpPeer::Reply::make(500, "text/html", "oops");
        QTest::newRow("closed") << ScriptedHttpPeer::Reply::close();
        QTest::newRow("empty body") << ScriptedHttpPeer::Reply::make(200, "image/png", QByteArray());
    }
    void failuresGiveNoPicture()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        ScriptedHttpPeer peer;
        peer.enqueue(reply);
        QObject view;
        bool done = false;
        QImage got(1, 1, QImage::Format_RGB32);
        m_loader->loadImage(&view, QUrl(peer.url("/x.png")), [&](const QImage &i, const QUrl &) {
            got = i;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(got.isNull());
        QCOMPARE(m_loader->memoryCount(), 0);

        // Nothing was kept: the next request asks the server again and can succeed.
        peer.setDefaultReply(picture(Qt::green));
        const qsizetype asked = peer.requests().size();
        done = false;
        m_loader->loadImage(&view, QUrl(peer.url("/x.png")), [&](const QImage &i, const QUrl &) {
            got = i;
            done = true;
        });
        QTRY_VERIFY(done);
        QCOMPARE(centre(got), QColor(Qt::green));
        QVERIFY(peer.requests().size() > asked);
    }

    void onlyRemoteAddressesAreLoaded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("local file") << QStringLiteral("file:///etc/passwd");
        QTest::newRow("local picture") << QStringLiteral("PICTURE");
        QTest::newRow("relative") << QStringLiteral("images/a.png");
        QTest::newRow("absolute path") << QStringLiteral("/etc/passwd");
        QTest::newRow("resource") << QStringLiteral("qrc:/x.png");
        QTest::newRow("data") << QStringLiteral("data:image/png;base64,AAAA");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.png");
        QTest::newRow("no host") << QStringLiteral("http:///a.png");
        QTest::newRow("empty") << QString();
    }
    void onlyRemoteAddressesAreLoaded()
    {
        QFETCH(QString, address);
        // A real picture on this machine: it must not show either.
        const QString local = m_home->path() + QStringLiteral("/local.png");
        QImage red(4, 4, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(local));
        address.replace(QStringLiteral("PICTURE"), QUrl::fromLocalFile(local).toString());

        QObject view;
        bool done = false;
        QImage got(1, 1, QImage::Format_RGB32);
        m_loader->loadImage(&view, QUrl(address), [&](const QImage &i, const QUrl &) {
            got = i;
            done = true;
        });
        QVERIFY(done); // refused at once
        QVERIFY(got.isNull());
        QCOMPARE(m_loader->downloadsStarted(), 0);
    }

    void hugePicturesAreScaledDownAndOversizedDownloadsCut()
    {
        ScriptedHttpPeer peer;
        peer.enqueue(picture(Qt::red, QSize(5000, 100)));
        QObject view;
        QImage got;
        m_loader->loadImage(&view, QUrl(peer.url("/wide.png")), [&](const QImage &i, const QUrl &) { got = i; });
        QTRY_VERIFY(!got.isNull());
        QCOMPARE(got.width(), m_loader->maxPixelSize());

        m_loader->setMaxDownloadBytes(1000);
        QByteArray big = png(Qt::blue, QSize(20, 20));
        big.append(QByteArray(5000, '\0'));
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "image/png", big));
        bool done = false;
        got = QImage();
        m_loader->loadImage(&view, QUrl(peer.url("/big.png")), [&](const QImage &i, const QUrl &) {
            got = i;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(got.isNull());
    }

    // A picture is refused on the pixels it declares, before any of it is decoded:
    // one of 8000 x 6000 pixels (small on the wire) leaves the view's placeholder,
    // takes no memory for its pixels and holds the event loop for no time; one at
    // the budget shows.
    void picturesDeclaringTooManyPixelsAreRefused()
    {
        const QByteArray huge = TestPictures::sparsePng(QSize(8000, 6000));
        QVERIFY(huge.size() < 1024 * 1024);
        const QByteArray atBudget = TestPictures::sparsePng(QSize(4096, 4096));
        ScriptedHttpPeer peer;
        peer.enqueueFor(QStringLiteral("/huge.png"), ScriptedHttpPeer::Reply::make(200, "image/png", huge));
        peer.enqueueFor(QStringLiteral("/budget.png"), ScriptedHttpPeer::Reply::make(200, "image/png", atBudget));
        QImage placeholder(4, 4, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        ImageLoader::sharedLoader()->clearMemory();

        ImageView view;
        QSignalSpy loaded(&view, &ImageView::imageLoaded);
        view.setImageWithURL(QUrl(peer.url("/huge.png")), placeholder);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 1, 20000);
        QCOMPARE(loaded.first().at(1).toBool(), false);
        QVERIFY(view.isShowingPlaceholder());
        QCOMPARE(centre(view.image()), QColor(Qt::gray));
        // Looked at off the main thread, and refused on its declared size: no pixel
        // of it was decoded.
        const Qt::HANDLE worker = ImageLoader::sharedLoader()->lastDecodingThread();
        QVERIFY(worker != nullptr);
        QVERIFY(worker != QThread::currentThreadId());
        QCOMPARE(ImageLoader::readPicture(huge, 2048).refusal, ImageLoader::Refusal::TooManyPixels);

        view.setImageWithURL(QUrl(peer.url("/budget.png")), placeholder);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, 20000);
        QCOMPARE(loaded.last().at(1).toBool(), true);
        QVERIFY(!view.isShowingPlaceholder());
        QCOMPARE(view.image().width(), ImageLoader::sharedLoader()->maxPixelSize());
        QCOMPARE(centre(view.image()), QColor(Qt::black));
    }

    // A JPEG of more scans than any sane picture has is refused before it is
    // decoded, and so is one with a segment the count cannot follow (a length below
    // its own two bytes, which the decoder reads on past); one of a usual number of
    // scans shows.
    void jpegsOfTooManyScansAreRefused_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("extraScans");
        QTest::addColumn<QByteArray>("segment"); // put right after the start of the picture
        QTest::addColumn<bool>("shows");
        QTest::newRow("progressive") << QSize(64, 48) << 0 << QByteArray() << true;
        QTest::newRow("a few scans again") << QSize(64, 48) << 20 << QByteArray() << true;
        QTest::newRow("a few scans behind a comment") << QSize(64, 48) << 20 << QByteArray("\xFF\xFE\x00\x03x", 5)
                                                      << true;
        QTest::newRow("150 scans again") << QSize(64, 48) << 150 << QByteArray() << false;
        QTest::newRow("4096 x 4096, its last scan 200,000 times")
            << QSize(4096, 4096) << 200000 << QByteArray() << false;
        QTest::newRow("2,000 scans behind a comment of length 0")
            << QSize(1024, 1024) << 2000 << QByteArray("\xFF\xFE\x00\x00", 4) << false;
        QTest::newRow("a few scans behind a comment of length 1")
            << QSize(64, 48) << 2 << QByteArray("\xFF\xFE\x00\x01", 4) << false;
    }
    void jpegsOfTooManyScansAreRefused()
    {
        QFETCH(QSize, size);
        QFETCH(int, extraScans);
        QFETCH(QByteArray, segment);
        QFETCH(bool, shows);
        int scans = 0;
        QByteArray jpeg = TestPictures::progressiveJpeg(size, extraScans, &scans);
        QVERIFY(!jpeg.isEmpty());
        jpeg.insert(2, segment);
        const bool followable = segment.size() < 4 || (uchar(segment[2]) << 8 | uchar(segment[3])) >= 2;
        QCOMPARE(ImageLoader::countJpegScans(jpeg, 1000000), followable ? scans : -1);
        QCOMPARE(ImageLoader::countJpegScans(jpeg, 10), followable ? qMin(scans, 10) : -1);
        QCOMPARE(shows, followable && scans <= ImageLoader::kMaxJpegScans);
        // Refused on its headers, before a pixel of it is decoded.
        if (!shows)
            QVERIFY(ImageLoader::readPicture(jpeg, 2048).refusal
                    == (followable ? ImageLoader::Refusal::TooManyScans : ImageLoader::Refusal::Damaged));

        ScriptedHttpPeer peer;
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "image/jpeg", jpeg));
        peer.enqueue(picture(Qt::blue));
        QObject context;
        QList<QImage> got;
        m_loader->fetchImage(&context, QUrl(peer.url("/scans.jpg")),
                             [&](const QImage &i, const QUrl &) { got.append(i); });
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 1, 30000);
        QCOMPARE(!got.first().isNull(), shows);
        if (shows)
            QCOMPARE(got.first().size(), size);
        // The decoders are free for the next picture.
        m_loader->fetchImage(&context, QUrl(peer.url("/next.png")),
                             [&](const QImage &i, const QUrl &) { got.append(i); });
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 30000);
        QCOMPARE(centre(got.last()), QColor(Qt::blue));
    }

    // The application quits whatever a decoder is doing: a child process that is
    // decoding a picture of endless scans (the scan limit lifted) is told to quit and
    // exits cleanly, the decode unfinished.
    void decodersAreNotWaitedForAtQuit()
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kDecodeThenQuit), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted(20000));
        const auto stop = qScopeGuard([&child] {
            if (child.state() != QProcess::NotRunning) {
                child.kill();
                child.waitForFinished(20000);
            }
        });
        // A guard against a hang only; what counts is how the child ended.
        QVERIFY(child.waitForFinished(60000));
        const QByteArray said = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(said, QByteArray("decoding\n"));
    }

    // Slow servers hold no other picture: the downloads to one server run a few at a
    // time, below the network layer's six connections, and a picture that takes
    // longer than its time limit fails and gives its turn to the next.
    void slowPicturesGiveWay()
    {
        ScriptedHttpPeer peer;
        for (int i = 0; i < 6; ++i)
            peer.enqueueFor(QStringLiteral("/slow%1.png").arg(i),
                            ScriptedHttpPeer::Reply::trickle("image/png", 1024 * 1024, 200));
        peer.enqueueFor(QStringLiteral("/fast.png"), picture(Qt::green));
        m_loader->setPictureTimeLimit(1500);
        QCOMPARE(m_loader->pictureTimeLimit(), 1500);

        QObject context;
        int slowFailed = 0;
        qsizetype seenAtFirstFailure = -1;
        for (int i = 0; i < 6; ++i) {
            m_loader->fetchImage(&context, QUrl(peer.url(QStringLiteral("/slow%1.png").arg(i))),
                                 [&](const QImage &image, const QUrl &) {
                                     QVERIFY(image.isNull());
                                     if (slowFailed++ == 0)
                                         seenAtFirstFailure = peer.requests().size();
                                 });
        }
        QImage fast;
        m_loader->fetchImage(&context, QUrl(peer.url("/fast.png")), [&](const QImage &i, const QUrl &) { fast = i; });
        QTRY_VERIFY_WITH_TIMEOUT(!fast.isNull(), 30000);
        QCOMPARE(centre(fast), QColor(Qt::green));
        QCOMPARE(seenAtFirstFailure, qsizetype(ImageLoader::kMaxDownloadsPerHost));
        QTRY_COMPARE_WITH_TIMEOUT(slowFailed, 6, 30000);
        QCOMPARE(peer.requests().size(), 7);
        m_loader->setPictureTimeLimit(0);
        QCOMPARE(m_loader->pictureTimeLimit(), ImageLoader::kDefaultPictureTimeLimit);
    }

    // Downloads do not outrun the decoders: with the decoders held, the pictures of a
    // page queue up only to the bound and the rest wait undownloaded; let go, every
    // picture arrives and the queue never held more than its bound.
    void downloadsWaitForTheDecoders()
    {
        constexpr int kPictures = 20;
        // A picture of 256 KiB: a small PNG followed by bytes its reader never gets to.
        const auto bulky = [](const QColor &color) {
            return ScriptedHttpPeer::Reply::make(200, "image/png", png(color) + QByteArray(256 * 1024, 'x'));
        };
        ScriptedHttpPeer peer;
        for (int i = 0; i < kPictures; ++i)
            peer.enqueueFor(QStringLiteral("/big%1.png").arg(i), bulky(i % 2 ? Qt::red : Qt::blue));
        const qint64 bound = 1024 * 1024;
        m_loader->setMaxDownloadBytes(300 * 1024);
        m_loader->setMaxQueuedUndecodedBytes(bound);
        QCOMPARE(m_loader->maxQueuedUndecodedBytes(), bound);
        m_loader->setDecodingHeld(true);

        QObject page;
        QHash<int, QImage> got;
        for (int i = 0; i < kPictures; ++i)
            m_loader->fetchImage(&page, QUrl(peer.url(QStringLiteral("/big%1.png").arg(i))),
                                 [&got, i](const QImage &image, const QUrl &) { got.insert(i, image); });
        QTRY_VERIFY_WITH_TIMEOUT(HttpTransfer::runningTransfers().isEmpty() && m_loader->queuedUndecodedBytes() > 0,
                                 30000);
        // The queue is full: what is downloaded waits for a decoder, the rest for room.
        QCOMPARE(m_loader->decodesStarted(), 0);
        QVERIFY(got.isEmpty());
        QVERIFY(m_loader->downloadsStarted() < kPictures);
        QCOMPARE(peer.requests().size(), m_loader->downloadsStarted());
        QVERIFY(m_loader->queuedUndecodedBytes() <= bound);
        QVERIFY(m_loader->mostQueuedUndecodedBytes() <= bound);

        m_loader->setDecodingHeld(false);
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), kPictures, 30000);
        for (int i = 0; i < kPictures; ++i)
            QCOMPARE(centre(got.value(i)), i % 2 ? QColor(Qt::red) : QColor(Qt::blue));
        QCOMPARE(m_loader->downloadsStarted(), kPictures);
        QCOMPARE(m_loader->decodesStarted(), kPictures);
        QCOMPARE(m_loader->queuedUndecodedBytes(), 0);
        QVERIFY(m_loader->mostQueuedUndecodedBytes() <= bound);
        QVERIFY(m_loader->mostQueuedUndecodedBytes() >= 2 * 256 * 1024);
    }

    // A picture that fails on its time limit while it waits for a decoder leaves the
    // queue at once, and it is never decoded; later pictures still are.
    void picturesOutOfTimeLeaveTheDecodeQueue()
    {
        ScriptedHttpPeer peer;
        peer.enqueueFor(QStringLiteral("/late.png"),
                        ScriptedHttpPeer::Reply::make(200, "image/png", png(Qt::red) + QByteArray(64 * 1024, 'x')));
        peer.enqueueFor(QStringLiteral("/next.png"), picture(Qt::green));
        m_loader->setPictureTimeLimit(5000);
        m_loader->setDecodingHeld(true);

        QObject page;
        bool failed = false;
        m_loader->fetchImage(&page, QUrl(peer.url("/late.png")), [&](const QImage &image, const QUrl &) {
            QVERIFY(image.isNull());
            failed = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(m_loader->queuedUndecodedBytes() > 0 || failed, 30000);
        QVERIFY2(!failed, "the picture failed before it was downloaded");
        QVERIFY(m_loader->queuedUndecodedBytes() > 64 * 1024);
        QTRY_VERIFY_WITH_TIMEOUT(failed, 30000);
        QCOMPARE(m_loader->queuedUndecodedBytes(), 0);

        m_loader->setDecodingHeld(false);
        QImage next;
        m_loader->fetchImage(&page, QUrl(peer.url("/next.png")), [&](const QImage &i, const QUrl &) { next = i; });
        QTRY_VERIFY_WITH_TIMEOUT(!next.isNull(), 30000);
        QCOMPARE(centre(next), QColor(Qt::green));
        QCOMPARE(m_loader->decodesStarted(), 1);
        QCOMPARE(m_loader->queuedUndecodedBytes(), 0);
    }

    // Picture servers get no cookie jar: a cookie one sets never comes back.
    void picturesCarryNoCookies()
    {
        ScriptedHttpPeer peer;
        ScriptedHttpPeer::Reply withCookie = picture(Qt::red);
        withCookie.headers.append({"Set-Cookie", QByteArray("track=1; Path=/; Max-Age=600")});
        peer.enqueue(withCookie);
        peer.enqueue(picture(Qt::blue));
        QObject context;
        int done = 0;
        m_loader->fetchImage(&context, QUrl(peer.url("/a.png")), [&](const QImage &, const QUrl &) { ++done; });
        QTRY_COMPARE(done, 1);
        m_loader->fetchImage(&context, QUrl(peer.url("/b.png")), [&](const QImage &, const QUrl &) { ++done; });
        QTRY_COMPARE(done, 2);
        QCOMPARE(peer.requests().size(), 2);
        QVERIFY(!peer.requests().at(1).headers.contains("cookie"));
    }

    // A picture download is bounded whatever its framing: one that never ends, or
    // comes in one chunk declared larger than any memory, fails, and no more than the
    // limit and one piece of the network layer's buffer of it is ever read (it is cut
    // off there, or ends on its time limit when the network layer stops handing over).
    void endlessPicturesAreCutOff_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        const QByteArray start = png(Qt::red).left(64);
        QTest::newRow("no declared end") << ScriptedHttpPeer::Reply::endless("image/png", start, "\x01\x02\x03");
        QTest::newRow("one enormous chunk")
            << ScriptedHttpPeer::Reply::endlessChunk("image/png", "4000000000000000", "\x01\x02\x03");
    }
    void endlessPicturesAreCutOff()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        ScriptedHttpPeer peer;
        peer.setDefaultReply(reply);
        QObject context;
        bool done = false;
        QImage got(1, 1, QImage::Format_RGB32);
        m_loader->fetchImage(&context, QUrl(peer.url("/endless.png")), [&](const QImage &i, const QUrl &) {
            got = i;
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
        QVERIFY(got.isNull());
        QVERIFY2(m_loader->bytesReceived() <= m_loader->maxDownloadBytes(),
                 qPrintable(QString::number(m_loader->bytesReceived())));
        QTRY_COMPARE_WITH_TIMEOUT(peer.endlessRepliesRunning(), 0, 20000);
    }

    // The same from a peer on a thread of its own that sends as fast as loopback
    // allows while this thread is kept busy: the loader never holds more than the
    // limit, the process grows by no more than the limit and a small margin, and the
    // picture fails where it passes the limit (or on its declared length).
    void floodedPicturesAreHeldBackByTheConnection_data()
    {
        QTest::addColumn<ScriptedHttpPeer::Reply>("reply");
        QTest::addColumn<bool>("declared");
        using Reply = ScriptedHttpPeer::Reply;
        const QByteArray start = png(Qt::red).left(64);
        QTest::newRow("one enormous chunk")
            << Reply::flooding(Reply::endlessChunk("image/png", "4000000000000000", "\x01\x02\x03")) << false;
        QTest::newRow("no declared length") << Reply::flooding(Reply::endless("image/png", start, "\x01\x02\x03"))
                                            << false;
        QTest::newRow("declared length")
            << Reply::flooding(Reply::endless("image/png", start, "\x01\x02\x03", 8LL << 30)) << true;
    }
    void floodedPicturesAreHeldBackByTheConnection()
    {
        QFETCH(ScriptedHttpPeer::Reply, reply);
        QFETCH(bool, declared);
        constexpr qint64 limit = 4LL * 1024 * 1024;
        constexpr qint64 marginMb = 24;
        ScriptedHttpPeerThread peer(reply);
        m_loader->setMaxDownloadBytes(limit);
        HttpTransfer::resetMostBytesHeld();
        const qint64 before = Responsiveness::residentMegabytes();
        QObject context;
        bool done = false;
        QImage got(1, 1, QImage::Format_RGB32);
        m_loader->fetchImage(&context, QUrl(peer.url("/flood.png")), [&](const QImage &i, const QUrl &) {
            got = i;
            done = true;
        });
        const qint64 most = Responsiveness::busyUntil([&done] { return done; });
        QVERIFY(done);
        QVERIFY(got.isNull());
        const qint64 received = m_loader->bytesReceived();
        QVERIFY2(received <= limit, qPrintable(QString::number(received)));
        if (!declared) // cut off at the limit, not on its time limit
            QVERIFY2(received > limit - HttpClient::kReadBufferBytes, qPrintable(QString::number(received)));
        QVERIFY2(HttpTransfer::mostBytesHeld() <= limit, qPrintable(QString::number(HttpTransfer::mostBytesHeld())));
        QCOMPARE(HttpTransfer::bytesHeld(), 0);
        if (Responsiveness::memoryMeasured())
            QVERIFY2(most - before <= limit / (1024 * 1024) + marginMb,
                     qPrintable(QStringLiteral("%1 MB before, %2 MB at most").arg(before).arg(most)));
        QTRY_COMPARE(peer.endlessRepliesRunning(), 0);
    }

    void diskCacheServesARestartWithoutTheServer()
    {
        QUrl url;
        {
            StandinServer server;
            QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
            const auto list = StandinServer::get(server.detectBase() + QStringLiteral("/news/getNews"),
                                                 {{QStringLiteral("classid"), QStringLiteral("101")}});
            const QJsonArray news =
                list.json().value(QStringLiteral("result")).toObject().value(QStringLiteral("news.list")).toArray();
            QVERIFY(!news.isEmpty());
            url = QUrl(news.first().toObject().value(QStringLiteral("img_url")).toString());
            QObject view;
            QImage got;
            m_loader->loadImage(&view, url, [&](const QImage &i, const QUrl &) { got = i; });
            QTRY_VERIFY(!got.isNull());
        } // the server stops here
        QVERIFY(m_loader->diskCacheSize() > 0);

        // A new loader (a new run of the application) with the server down.
        m_loader = std::make_unique<ImageLoader>();
        QCOMPARE(m_loader->memoryCount(), 0);
        QObject view;
        bool done = false;
        QImage got;
        m_loader->loadImage(&view, url, [&](const QImage &i, const QUrl &) {
            got = i;
            done = true;
        });
        QTRY_VERIFY(done);
        QVERIFY(!got.isNull());
    }

    void memoryCacheKeepsItsBudget()
    {
        ScriptedHttpPeer peer;
        const QSize size(100, 100); // 40,000 bytes decoded each
        m_loader->setMemoryBudget(200000);
        for (int i = 0; i < 12; ++i)
            peer.enqueue(picture(QColor(i * 20, 0, 0), size));
        QObject context;
        int done = 0;
        for (int i = 0; i < 12; ++i) {
            m_loader->fetchImage(&context, QUrl(peer.url(QStringLiteral("/m%1.png").arg(i))),
                                 [&](const QImage &, const QUrl &) { ++done; });
        }
        QTRY_COMPARE(done, 12);
        QVERIFY(m_loader->memoryCost() <= 200000);
        QCOMPARE(m_loader->memoryCount(), 5);
    }

    void imageViewKeepsPlaceholderUntilItsOwnPictureArrives()
    {
        ScriptedHttpPeer peer;
        QImage placeholder(4, 4, QImage::Format_RGB32);
        placeholder.fill(Qt::gray);
        ImageView view;
        ImageLoader *shared = ImageLoader::sharedLoader();
        shared->clearMemory();

        // A failure keeps the placeholder.
        peer.enqueue(ScriptedHttpPeer::Reply::make(200, "image/png", "garbage"));
        QSignalSpy loaded(&view, &ImageView::imageLoaded);
        view.setImageWithURL(QUrl(peer.url("/bad.png")), placeholder);
        QVERIFY(view.isShowingPlaceholder());
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(loaded.first().at(1).toBool(), false);
        QVERIFY(view.isShowingPlaceholder());
        QCOMPARE(centre(view.image()), QColor(Qt::gray));

        // Reused for another address while the first is still loading: the old
        // picture never shows, not even when it arrives last.
        peer.enqueue(ScriptedHttpPeer::Reply::neverAnswer());
        peer.enqueue(picture(Qt::blue));
        view.setImageWithURL(QUrl(peer.url("/row1.png")), placeholder);
        QTRY_COMPARE(peer.requests().size(), 2);
        view.setImageWithURL(QUrl(peer.url("/row2.png")), placeholder);
        QTRY_VERIFY(!view.isShowingPlaceholder());
        QCOMPARE(centre(view.image()), QColor(Qt::blue));

        // Same for a label.
        peer.enqueue(picture(Qt::darkGreen));
        QLabel label;
        label.resize(10, 10);
        ImageView::setImageWithURL(&label, QUrl(peer.url("/label.png")), placeholder);
        QCOMPARE(centre(label.pixmap().toImage()), QColor(Qt::gray));
        QTRY_COMPARE(centre(label.pixmap().toImage()), QColor(Qt::darkGreen));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kDecodeThenQuit))
        return decodeThenQuit(argc, argv);
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestImageLoader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_imageloader.moc"
