// The frame source behind the capture: pictures played as a camera, the machine's
// cameras when there are none, the session that brings frames to its preset, and
// the output that drops late frames instead of queueing them.
#include "platform/CaptureSession.h"
#include "platform/PictureVideoInput.h"
#include "platform/SerialQueue.h"
#include "platform/VideoDataOutput.h"
#include "platform/VideoDevices.h"
#include "support/ScriptedCamera.h"
#include "support/TestCardRenderer.h"
#include "util/CameraAbility.h"

#include <QCameraDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

namespace {

QImage card(const QString &text)
{
    TestCardOptions o;
    o.text = text;
    const TestCardRender r = TestCardRenderer::render(o);
    return r.frame;
}

// A sensor frame turned upright as the capture does (a quarter turn clockwise).
QImage upright(const QImage &sensorFrame)
{
    return sensorFrame.transformed(QTransform().rotate(90), Qt::FastTransformation);
}

QList<QImage> framesOf(PictureVideoInput *input, int count)
{
    QList<QImage> frames;
    QObject::connect(input, &VideoInput::frameReady, input, [&frames](const QImage &f) { frames.append(f); });
    for (int i = 0; i < count; ++i)
        input->step();
    QObject::disconnect(input, &VideoInput::frameReady, input, nullptr);
    return frames;
}

} // namespace

class TestFrameSource : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        VideoDevices::setPicturesPath(QString());
        qunsetenv("KELVURA_CAMERA_FRAMES");
    }

    // A folder of cards plays in name order, round and round, each card a sensor
    // frame that turns back into the card pixel for pixel; a file that is not a
    // picture is named in a warning and left out.
    void folderPlaysInNameOrderAndSkipsWhatIsNoPicture()
    {
        QTemporaryDir dir;
        const QImage a = card(QStringLiteral("A2024121200000001"));
        const QImage b = card(QStringLiteral("A2024121200000002"));
        QVERIFY(b.save(dir.filePath(QStringLiteral("card-b.png"))));
        QVERIFY(a.save(dir.filePath(QStringLiteral("card-a.png"))));
        QFile notes(dir.filePath(QStringLiteral("card-c.txt")));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("not a picture");
        notes.close();

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Camera frames: skipped .*card-c\\.txt - not a picture"));
        VideoDevices::setPicturesPath(dir.path());
        std::unique_ptr<VideoInput> opened(VideoDevices::open(VideoDevices::defaultVideoDevice()));
        auto *input = qobject_cast<PictureVideoInput *>(opened.get());
        QVERIFY(input);
        QCOMPARE(input->files().size(), 2);
        input->setFrameSize(QSize(1920, 1080));
        const QList<QImage> frames = framesOf(input, 5);
        QCOMPARE(frames.size(), 5);
        for (const QImage &f : frames)
            QCOMPARE(f.size(), QSize(1920, 1080));
        QCOMPARE(upright(frames.at(0)), a.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(upright(frames.at(1)), b.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(frames.at(2), frames.at(0));
        QCOMPARE(frames.at(3), frames.at(1));
    }

    // A folder is looked at again when the input starts: pictures added meanwhile join
    // the loop and a picture saved again plays anew, its old frame forgotten.
    void folderIsLookedAtAgainAtEachStart()
    {
        QTemporaryDir dir;
        const QImage a = card(QStringLiteral("A2024121200000001")).convertToFormat(QImage::Format_RGB32);
        const QImage b = card(QStringLiteral("A2024121200000002")).convertToFormat(QImage::Format_RGB32);
        const QString first = dir.filePath(QStringLiteral("1.png"));
        QVERIFY(a.save(first));
        std::unique_ptr<PictureVideoInput> input(
            PictureVideoInput::open(ScriptedCamera::device("pictures", VideoDevice::Position::Back), dir.path()));
        QVERIFY(input);
        input->setFrameRate(0); // frames only from step()
        input->setFrameSize(QSize(1920, 1080));
        input->start();
        QCOMPARE(upright(framesOf(input.get(), 1).value(0)), a);
        input->stop();

        QVERIFY(b.save(dir.filePath(QStringLiteral("2.png"))));
        QVERIFY(b.save(first));
        QFile saved(first);
        QVERIFY(saved.open(QIODevice::ReadWrite));
        QVERIFY(saved.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        saved.close();
        QCOMPARE(input->files().size(), 1); // not before the next start
        input->start();
        QCOMPARE(input->files().size(), 2);
        const QList<QImage> frames = framesOf(input.get(), 2);
        QCOMPARE(frames.size(), 2);
        QCOMPARE(upright(frames.at(0)), b);
        QCOMPARE(upright(frames.at(1)), b);
        QCOMPARE(input->preparedFrameCount(), 2); // the old frame of 1.png is gone
    }

    // A file whose header looks right but whose picture cannot be read is skipped
    // when its turn comes, with a warning; the others go on playing.
    void brokenPictureIsSkippedWhenItsTurnComes()
    {
        QTemporaryDir dir;
        const QImage a = card(QStringLiteral("A2024121200000001"));
        QVERIFY(a.save(dir.filePath(QStringLiteral("1.png"))));
        QFile whole(dir.filePath(QStringLiteral("1.png")));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile broken(dir.filePath(QStringLiteral("2.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(whole.read(200));
        broken.close();

        std::unique_ptr<PictureVideoInput> input(
            PictureVideoInput::open(ScriptedCamera::device("pictures", VideoDevice::Position::Back), dir.path()));
        QVERIFY(input);
        QCOMPARE(input->files().size(), 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Camera frames: skipped .*2\\.png - cannot be read"));
        const QList<QImage> frames = framesOf(input.get(), 3);
        QCOMPARE(frames.size(), 3);
        for (const QImage &f : frames)
            QCOMPARE(upright(f), a.convertToFormat(QImage::Format_RGB32));
    }

    // Pictures of other shapes fill the upright frame around their middle, as the
    // phone's preview does; a picture lying on its side is still taken as seen.
    void pictureOfAnotherShapeCoversTheFrame_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QSize>("frameSize");
        QTest::newRow("phone photo 3024 x 4032") << QSize(3024, 4032) << QSize(1920, 1080);
        QTest::newRow("landscape 1600 x 1200") << QSize(1600, 1200) << QSize(1920, 1080);
        QTest::newRow("small, 1280x720 preset") << QSize(300, 400) << QSize(1280, 720);
    }
    void pictureOfAnotherShapeCoversTheFrame()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(QSize, frameSize);
        QTemporaryDir dir;
        // Red with a green middle: the middle stays in the middle.
        QImage picture(pictureSize, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QRect middle(pictureSize.width() / 2 - 5, pictureSize.height() / 2 - 5, 10, 10);
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x)
                picture.setPixel(x, y, qRgb(0, 255, 0));
        const QString path = dir.filePath(QStringLiteral("photo.jpg"));
        QVERIFY(picture.save(path, "PNG"));

        std::unique_ptr<PictureVideoInput> input(
            PictureVideoInput::open(ScriptedCamera::device("pictures", VideoDevice::Position::Back), path));
        QVERIFY(input);
        input->setFrameSize(frameSize);
        const QList<QImage> frames = framesOf(input.get(), 1);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.at(0).size(), frameSize);
        const QImage up = upright(frames.at(0));
        QCOMPARE(QColor(up.pixel(up.width() / 2, up.height() / 2)).green(), 255);
        QCOMPARE(QColor(up.pixel(2, 2)).red(), 255);
    }

    void playsAtItsOwnPaceOnceStarted()
    {
        QTemporaryDir dir;
        QVERIFY(card(QStringLiteral("A2024121200000001")).save(dir.filePath(QStringLiteral("a.png"))));
        std::unique_ptr<PictureVideoInput> input(
            PictureVideoInput::open(ScriptedCamera::device("pictures", VideoDevice::Position::Back), dir.path()));
        QVERIFY(input);
        QSignalSpy frames(input.get(), &VideoInput::frameReady);
        input->setFrameRate(50);
        QCOMPARE(frames.count(), 0);
        input->start();
        QVERIFY(input->isActive());
        QTRY_VERIFY(frames.count() >= 3);
        input->stop();
        const int seen = frames.count();
        QTest::qWait(100);
        QCOMPARE(frames.count(), seen);
    }

    void nothingToPlayOpensNothing_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("warning");
        QTest::newRow("no such path") << "missing"
                                      << "no such picture or folder";
        QTest::newRow("empty folder") << "empty"
                                      << "nothing to play";
        QTest::newRow("only text") << "text"
                                   << "nothing to play";
    }
    void nothingToPlayOpensNothing()
    {
        QFETCH(QString, what);
        QFETCH(QString, warning);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("missing"));
        if (what == QLatin1String("empty")) {
            path = dir.path();
        } else if (what == QLatin1String("text")) {
            path = dir.path();
            QFile f(dir.filePath(QStringLiteral("a.png")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("hello");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not a picture"));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        VideoDevices::setPicturesPath(path);
        QCOMPARE(VideoDevices::videoDevices().size(), 1);
        QVERIFY(VideoDevices::open(VideoDevices::defaultVideoDevice()) == nullptr);
    }

    // Pictures are the one back camera for everyone who asks; the environment
    // variable says the same as the command line.
    void picturesAreTheBackCamera_data()
    {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("set by the command line") << false;
        QTest::newRow("KELVURA_CAMERA_FRAMES") << true;
    }
    void picturesAreTheBackCamera()
    {
        QFETCH(bool, fromEnvironment);
        QTemporaryDir dir;
        QVERIFY(card(QStringLiteral("A2024121200000001")).save(dir.filePath(QStringLiteral("a.png"))));
        if (fromEnvironment)
            qputenv("KELVURA_CAMERA_FRAMES", dir.path().toLocal8Bit());
        else
            VideoDevices::setPicturesPath(dir.path());
        QCOMPARE(VideoDevices::picturesPath(), dir.path());
        const QList<VideoDevice> devices = VideoDevices::videoDevices();
        QCOMPARE(devices.size(), 1);
        QCOMPARE(devices.first().position, VideoDevice::Position::Back);
        QCOMPARE(VideoDevices::defaultVideoDevice(), devices.first());
        QVERIFY(CameraAbility::isCameraAvailable());
        QVERIFY(CameraAbility::isRearCameraAvailable());
        QVERIFY(!CameraAbility::isFrontCameraAvailable());
    }

    // Neither a camera nor pictures: the session has no input; running it is
    // harmless and nothing arrives.
    void withoutCameraTheSessionHasNoInput()
    {
        if (!QMediaDevices::videoInputs().isEmpty())
            QSKIP("this machine has a camera");
        QVERIFY(VideoDevices::videoDevices().isEmpty());
        QVERIFY(VideoDevices::defaultVideoDevice().isNull());
        QVERIFY(VideoDevices::open(VideoDevices::defaultVideoDevice()) == nullptr);
        CaptureSession session;
        QSignalSpy frames(&session, &CaptureSession::previewFrameReady);
        QVERIFY(!session.canSetSessionPreset(CaptureSession::Preset640x480));
        session.startRunning();
        QVERIFY(session.isRunning());
        QVERIFY(!session.hasWorkingInput());
        QTest::qWait(50);
        QCOMPARE(frames.count(), 0);
        session.stopRunning();
    }

    // Frames reach the outputs at the preset's size in 32-bit BGRA, only while the
    // session runs; a failed input counts as none.
    void sessionBringsFramesToItsPreset()
    {
        ScriptedCamera camera;
        std::unique_ptr<VideoInput> input(VideoDevices::open(VideoDevices::defaultVideoDevice()));
        auto *scripted = qobject_cast<ScriptedVideoInput *>(input.get());
        QVERIFY(scripted);
        CaptureSession session;
        session.addInput(scripted);
        QVERIFY(!session.canAddInput(scripted));
        QVERIFY(session.canSetSessionPreset(CaptureSession::Preset1280x720));
        session.setSessionPreset(CaptureSession::Preset1280x720);
        QCOMPARE(scripted->frameSize(), QSize(1280, 720));
        QSignalSpy frames(&session, &CaptureSession::previewFrameReady);

        QImage odd(1600, 1200, QImage::Format_ARGB32);
        odd.fill(Qt::blue);
        scripted->start();
        scripted->push(odd); // not running yet
        QCOMPARE(frames.count(), 0);
        session.startRunning();
        scripted->push(odd);
        QCOMPARE(frames.count(), 1);
        const QImage f = frames.at(0).at(0).value<QImage>();
        QCOMPARE(f.size(), QSize(1280, 720));
        QCOMPARE(f.format(), QImage::Format_RGB32);

        QVERIFY(session.hasWorkingInput());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failed"));
        scripted->breakDown();
        QVERIFY(!session.hasWorkingInput());
    }

    // A frame that comes while the handler still works on one is dropped.
    void outputDropsLateFramesInsteadOfQueueing()
    {
        SerialQueue queue(QStringLiteral("test frames"));
        VideoDataOutput output;
        QSemaphore entered, release;
        std::atomic<int> seen {0};
        std::atomic<bool> onQueue {true};
        output.setSampleBufferDelegate(
            [&](const QImage &frame) {
                onQueue = onQueue && queue.isCurrent() && frame.format() == QImage::Format_RGB32;
                ++seen;
                entered.release();
                release.acquire();
            },
            &queue);
        QImage frame(64, 36, QImage::Format_ARGB32);
        frame.fill(Qt::white);
        output.offer(frame);
        QVERIFY(entered.tryAcquire(1, 5000));
        for (int i = 0; i < 4; ++i)
            output.offer(frame);
        QCOMPARE(output.framesDropped(), quint64(4));
        release.release();
        QTRY_COMPARE(output.framesHandled(), quint64(1));
        output.offer(frame);
        QVERIFY(entered.tryAcquire(1, 5000));
        release.release();
        QTRY_COMPARE(output.framesHandled(), quint64(2));
        QCOMPARE(seen.load(), 2);
        QVERIFY(onQueue.load());
    }

    // Blocks run one after another on the queue's own thread; blocks that have not
    // started when the queue ends never run.
    void serialQueueRunsInOrderAndEndsCleanly()
    {
        QList<int> order;
        QThread *thread = nullptr;
        QSemaphore gate;
        std::atomic<int> late {0};
        {
            SerialQueue queue(QStringLiteral("test"));
            for (int i = 0; i < 5; ++i)
                queue.async([&, i] {
                    order.append(i);
                    thread = QThread::currentThread();
                });
            queue.async([&] { gate.release(); });
            QVERIFY(gate.tryAcquire(1, 5000));
            QCOMPARE(order, QList<int>({0, 1, 2, 3, 4}));
            QVERIFY(thread != QThread::currentThread());
            queue.async([&] {
                gate.release();
                QThread::msleep(50);
            });
            for (int i = 0; i < 3; ++i)
                queue.async([&] { ++late; });
            QVERIFY(gate.tryAcquire(1, 5000)); // the slow block runs as the queue ends
        }
        QCOMPARE(late.load(), 0);
    }
};

QTEST_MAIN(TestFrameSource)
#include "tst_framesource.moc"
