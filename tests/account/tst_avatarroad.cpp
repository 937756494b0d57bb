// The avatar road from a host screen, against the stand-in: the action sheet, the
// photo library, the circular cropper, the upload and the stored address, with the
// kinds of file a user may pick.
#include "account/AvatarRoad.h"
#include "platform/NotificationCenter.h"
#include "platform/PictureReader.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDevices.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageCropper.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Window.h"
#include "support/Guards.h"
#include "support/ProfileFixture.h"
#include "util/CameraAbility.h"
#include "util/ServerConfig.h"

#include <QAbstractButton>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QImage portrait(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage image(w, h, format);
    image.fill(QColor(30, 144, 255));
    QPainter p(&image);
    p.setBrush(QColor(250, 200, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRect(w / 4, h / 6, w / 2, h / 2));
    return image;
}

struct Host
{
    Window window;
    // Handed to the window as its root view controller in the constructor; the AvatarRoad is then
    // built on this same screen, and the tests check what it presents through
    // presentedViewController().
    ViewController *screen = new ViewController;
    AvatarRoad *road = nullptr;
    QObject observer;
    // Each kUserInfoUpdateNotification post adds the address of its object, kept as a plain
    // integer so comparing it never touches the posting object.
    QList<quintptr> posts;
    Host()
    {
        window.resize(375, 667);
        window.setRootViewController(screen);
        window.makeKeyAndVisible();
        // The road is created only once the screen is root of a shown window, so start() is called
        // on a screen that is already on display.
        road = new AvatarRoad(screen);
        NotificationCenter::defaultCenter()->addObserver(
            &observer, "kUserInfoUpdateNotification",
            [this](const Notification &n) { posts << quintptr(n.object.data()); });
    }
    // Step 1 and the sheet's button.
    void choose(int index)
    {
        // On a failed check, QVERIFY and QCOMPARE return only from choose(); the calling test
        // still goes on, with the failure recorded. The sheet must have no title and exactly three
        // buttons, with cancel last at index 2, so index picks one of these three by position.
        road->start();
        ActionSheet *sheet = ActionSheet::topSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->title().isEmpty());
        QCOMPARE(sheet->numberOfButtons(), 3);
        QCOMPARE(sheet->buttonTitleAtIndex(0), QStringLiteral("拍照"));
        QCOMPARE(sheet->buttonTitleAtIndex(1), QStringLiteral("从相册中选取"));
        QCOMPARE(sheet->buttonTitleAtIndex(2), QStringLiteral("取消"));
        QCOMPARE(sheet->cancelButtonIndex(), 2);
        QTest::mouseClick(sheet->buttonAtIndex(index), Qt::LeftButton);
    }
    // The cropper is found as the picker's top view controller, so this gives null when there is
    // no picker or when another screen (such as the library) is on top; the tests use that to tell
    // whether the crop step was reached.
    ImageCropper *cropper() const
    {
        return road->picker() ? qobject_cast<ImageCropper *>(road->picker()->topViewController()) : nullptr;
    }
};

// Presses button 0 of every visible alert, then runs pending deleteLater deletions, so objects
// scheduled for deletion by those clicks are gone before the next AlertView::topAlert() check.
void closeAlerts()
{
    for (AlertView *a : AlertView::visibleAlerts())
        a->clickButtonAtIndex(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestAvatarRoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_pictures;
    // The picture library of the image picker, for the whole test case.
    const EnvironmentGuard m_library {"KELVURA_PICTURES", m_pictures.path().toLocal8Bit()};

private slots:
    void initTestCase()
    {
        // With animations off, the tests can check presented screens right after a click without
        // waiting for a transition.
        UIAnimations::setEnabled(false);
        QVERIFY(portrait(600, 800).save(m_pictures.filePath("selfie.png")));
        QVERIFY(portrait(1200, 900).save(m_pictures.filePath("holiday.jpg"), "JPEG", 85));
        // A 40-megapixel camera picture (grey keeps the test's memory small).
        QVERIFY(portrait(7304, 5476, QImage::Format_Grayscale8).save(m_pictures.filePath("camera.jpg"), "JPEG", 75));
        // A text file and a zero-byte file, both named .png; filesThatAreNoPictureChangeNothing
        // expects NotAPicture and Empty for them.
        QFile text(m_pictures.filePath("notes.png"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("milk, eggs, bread\n");
        text.close();
        QFile empty(m_pictures.filePath("empty.png"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
    }
    // Runs after every test and data row, so an alert left over from one row is never taken as the
    // topAlert() of the next.
    void cleanup() { closeAlerts(); }

    void picturesBecomeTheStoredAvatar_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("PNG") << "selfie.png";
        QTest::newRow("JPEG") << "holiday.jpg";
        QTest::newRow("40 megapixels") << "camera.jpg";
    }

    // Covers the full library path: sheet, picker, circular cropper, upload, then the user record
    // and one notification. The stored avatar must change only after the cropper's choose button
    // is pressed.
    void picturesBecomeTheStoredAvatar()
    {
        QFETCH(QString, file);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        const QString before = f.user()->avatar_url;
        Host host;
        host.choose(AvatarRoad::kLibraryIndex);
        ImagePicker *picker = host.road->picker();
        QVERIFY(picker && picker->isVisible());
        QCOMPARE(host.screen->presentedViewController(), picker);
        QCOMPARE(picker->sourceType(), ImagePicker::SourceTypePhotoLibrary);
        QCOMPARE(picker->mediaTypes(), QStringList {"image"});

        picker->pickFile(m_pictures.filePath(file));
        ImageCropper *cropper = host.cropper();
        QVERIFY(cropper && cropper->isVisible());
        QCOMPARE(cropper->cropMode(), ImageCropper::CropModeCircle);
        // Even the 7304×5476 file must reach the cropper with its longer side no larger than
        // PictureReader::kMaxSide.
        QVERIFY(std::max(cropper->originalImage().width(), cropper->originalImage().height())
                <= PictureReader::kMaxSide);
        QCOMPARE(f.user()->avatar_url, before); // nothing yet

        QPointer<ImagePicker> guard(picker);
        QTest::mouseClick(cropper->chooseButton(), Qt::LeftButton);
        // The upload runs asynchronously, so this polls for up to 15 seconds until the user's
        // avatar_url changes.
        QTRY_VERIFY_WITH_TIMEOUT(f.user()->avatar_url != before, 15000);
        const QString address = f.user()->avatar_url;
        QVERIFY(address.startsWith(f.server().accountBase() + "/p/FacePic/"));
        QTRY_VERIFY(!host.screen->presentedViewController());
        // Exactly one post is expected, and its object is the host screen, not the picker or the
        // cropper.
        QCOMPARE(host.posts, QList<quintptr>({quintptr(static_cast<QObject *>(host.screen))}));
        // Registered on the server, and kept after a restart.
        QImage kept;
        // The server copy is 80×80 whether the source was 600×800, 1200×900 or 7304×5476.
        QVERIFY(kept.loadFromData(StandinServer::get(address).body));
        QCOMPARE(kept.size(), QSize(80, 80));
        // After the restart the address is read back from storage, so this shows the new address
        // was saved, not only held in memory.
        ProfileFixture::restart();
        QCOMPARE(f.user()->avatar_url, address);
    }

    void filesThatAreNoPictureChangeNothing_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("error");
        QTest::newRow("text renamed to .png") << "notes.png" << int(PictureReader::NotAPicture);
        QTest::newRow("empty file") << "empty.png" << int(PictureReader::Empty);
    }

    // A file that cannot be read as a picture gives an "错误" alert with PictureReader's message for
    // that error, and leaves the user record, the notifications and the library screen as they
    // were.
    void filesThatAreNoPictureChangeNothing()
    {
        QFETCH(QString, file);
        QFETCH(int, error);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        const QString before = f.user()->avatar_url;
        Host host;
        host.choose(AvatarRoad::kLibraryIndex);
        host.road->picker()->pickFile(m_pictures.filePath(file));
        AlertView *alert = AlertView::topAlert();
        QVERIFY(alert);
        QCOMPARE(alert->title(), QStringLiteral("错误"));
        QCOMPARE(alert->message(), PictureReader::messageFor(PictureReader::Error(error)));
        QVERIFY(!host.cropper()); // still on the library, ready for another choice
        QVERIFY(host.road->picker()->libraryViewController()->isVisible());
        QCOMPARE(f.user()->avatar_url, before);
        QVERIFY(host.posts.isEmpty());
    }

    void cameraTakesTheAvatarWhereThereIsOne()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        // The camera shows selfie.png for as long as this guard lives, so a picture can be taken
        // on a machine without a real camera.
        const PicturesPathGuard played(m_pictures.filePath("selfie.png")); // played as the camera
        const QString before = f.user()->avatar_url;
        Host host;
        host.choose(AvatarRoad::kCameraIndex);
        ImagePicker *picker = host.road->picker();
        QVERIFY(picker);
        QCOMPARE(picker->sourceType(), ImagePicker::SourceTypeCamera);
        CameraCaptureViewController *camera = picker->cameraViewController();
        QVERIFY(camera && camera->isVisible());
        // Waits until the camera has shown a first frame, so takePicture() has something to take.
        QTRY_VERIFY(!camera->lastPicture().isNull());
        camera->takePicture();
        QVERIFY(host.cropper());
        QTest::mouseClick(host.cropper()->chooseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.user()->avatar_url != before, 15000);
        QTRY_VERIFY(!host.screen->presentedViewController());
    }

    // Runs only where CameraAbility reports no camera; choosing the camera button then opens the
    // photo library. TestHome is enough here because nothing is sent to a server.
    void cameraWithoutACameraOpensTheLibrary()
    {
        if (CameraAbility::isCameraAvailable())
            QSKIP("This machine has a camera.");
        TestHome home;
        Host host;
        host.choose(AvatarRoad::kCameraIndex);
        QVERIFY(host.road->picker());
        QCOMPARE(host.road->picker()->sourceType(), ImagePicker::SourceTypePhotoLibrary);
        QVERIFY(host.road->picker()->libraryViewController()->isVisible());
    }

    void cancellingChangesNothing()
    {
        TestHome home;
        Host host;
        // Cancelling the sheet creates no picker and presents nothing.
        host.choose(AvatarRoad::kCancelIndex);
        QVERIFY(!host.road->picker());
        QVERIFY(!host.screen->presentedViewController());

        // Cancelled in the cropper: the picker goes, nothing is sent.
        host.choose(AvatarRoad::kLibraryIndex);
        host.road->picker()->pickFile(m_pictures.filePath("selfie.png"));
        QVERIFY(host.cropper());
        QTest::mouseClick(host.cropper()->cancelButton(), Qt::LeftButton);
        // Runs pending deleteLater deletions before checking that picker() is null again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!host.road->picker());
        QVERIFY(!host.screen->presentedViewController());
        QVERIFY(host.posts.isEmpty());
    }

    // A failed upload shows an alert with a non-empty message and keeps the cropper open. Pressing
    // choose again on the same cropper, once the server is reachable, completes the change.
    void aFailedUploadKeepsTheCropperOpen()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        const QString before = f.user()->avatar_url;
        Host host;
        host.choose(AvatarRoad::kLibraryIndex);
        host.road->picker()->pickFile(m_pictures.filePath("selfie.png"));
        // Switched only after the pick, so reading the file and opening the cropper still work and
        // only the upload fails.
        ProfileFixture::pointAtDeadServers();
        QTest::mouseClick(host.cropper()->chooseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(AlertView::topAlert(), 15000);
        QVERIFY(!AlertView::topAlert()->message().isEmpty());
        QVERIFY(host.cropper() && host.cropper()->isVisible()); // crop again or cancel
        QCOMPARE(f.user()->avatar_url, before);
        QVERIFY(host.posts.isEmpty());

        // The server back: the same cropper succeeds.
        closeAlerts();
        // Points the account server back at the fixture's server, so the retry reaches it.
        ServerConfig::setAccountServer(f.server().accountBase());
        QTest::mouseClick(host.cropper()->chooseButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(f.user()->avatar_url != before, 15000);
        QTRY_VERIFY(!host.screen->presentedViewController());
    }
};

// QTEST_MAIN creates a full application object, which the window, sheets and pickers need.
QTEST_MAIN(TestAvatarRoad)
#include "tst_avatarroad.moc"
