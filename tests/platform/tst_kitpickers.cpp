// Screen kit: the picture reader and image picker, the circular cropper, the modal
// dialog and the date picker, used as the avatar road and the birthday dialog use them.
#include "platform/PictureReader.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDevices.h"
#include "platform/ui/DatePicker.h"
#include "platform/ui/ImageCropper.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/ModalDialog.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Guards.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {
class PickerOwner : public QObject, public ImagePickerDelegate, public ImageCropperDelegate
{
public:
    QList<QImage> picked;
    QStringList failures;
    int cancels = 0;
    QList<QImage> crops;
    int cropCancels = 0;
    void imagePickerDidFinishPickingImage(ImagePicker *, const QImage &image) override { picked << image; }
    void imagePickerDidFailToPick(ImagePicker *, const QString &message) override { failures << message; }
    void imagePickerDidCancel(ImagePicker *picker) override
    {
        ++cancels;
        ImagePickerDelegate::imagePickerDidCancel(picker);
    }
    void imageCropperDidCancelCrop(ImageCropper *) override { ++cropCancels; }
    void imageCropperDidCropImage(ImageCropper *, const QImage &image) override { crops << image; }
};

class DialogOwner : public QObject, public ModalDialogDelegate
{
public:
    QList<int> buttons;
    void modalDialogButtonTouchUpInside(ModalDialog *, int index) override { buttons << index; }
};

// A picture of four coloured quarters (red, green / blue, yellow).
QImage quarters(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.fillRect(w / 2, 0, w - w / 2, h / 2, Qt::green);
    p.fillRect(0, h / 2, w / 2, h - h / 2, Qt::blue);
    p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, Qt::yellow);
    return image;
}

void showAsRoot(Window &window, ViewController *root)
{
    window.resize(375, 667);
    window.setRootViewController(root);
    window.makeKeyAndVisible();
}
} // namespace

class TestKitPickers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_png, m_jpeg, m_fakePng, m_empty, m_huge, m_tooLarge, m_mono, m_palette;

private slots:
    void initTestCase()
    {
        UIAnimations::setEnabled(false);
        QVERIFY(m_dir.isValid());
        m_png = m_dir.filePath("quarters.png");
        QVERIFY(quarters(300, 200).save(m_png));
        m_jpeg = m_dir.filePath("photo.jpg");
        QVERIFY(quarters(400, 600).save(m_jpeg, "JPEG", 90));
        m_fakePng = m_dir.filePath("notes.png");
        QFile text(m_fakePng);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("This is a shopping list, not a picture.\n");
        text.close();
        m_empty = m_dir.filePath("empty.jpg");
        QFile empty(m_empty);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        // 40 megapixels, as a phone camera takes them (grey keeps the test's memory small).
        m_huge = m_dir.filePath("camera-40mp.jpg");
        {
            QImage big(7304, 5476, QImage::Format_Grayscale8);
            big.fill(200);
            QPainter(&big).fillRect(0, 0, 3652, 5476, QColor(40, 40, 40));
            QVERIFY(big.save(m_huge, "JPEG", 80));
        }
        // Wider than 4096 in a 1-bit palette and in an 8-bit one, dark on the left
        // half and light on the right, with a fine grid on the dark half.
        m_mono = m_dir.filePath("scan-1bit.png");
        m_palette = m_dir.filePath("scan-8bit.png");
        {
            QImage mono(5000, 2000, QImage::Format_Mono);
            mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
            mono.fill(0);
            for (int y = 0; y < mono.height(); ++y)
                for (int x = 0; x < 2500; ++x)
                    mono.setPixel(x, y, (x % 16 == 0 || y % 16 == 0) ? 0 : 1);
            QVERIFY(mono.save(m_mono));
            QVERIFY(mono.convertToFormat(QImage::Format_Indexed8).save(m_palette));
        }
        // 60 megapixels: more than the picker accepts (1 bit per pixel keeps it small).
        m_tooLarge = m_dir.filePath("scan-60mp.png");
        {
            QImage mono(10000, 6000, QImage::Format_Mono);
            mono.fill(0);
            QVERIFY(mono.save(m_tooLarge));
        }
    }

    void cleanup()
    {
        for (ModalDialog *d : ModalDialog::visibleDialogs())
            d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void pictureReaderChecksBeforeDecoding_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("error");
        QTest::addColumn<QSize>("size");
        QTest::newRow("PNG") << "png" << int(PictureReader::NoError) << QSize(300, 200);
        QTest::newRow("JPEG") << "jpeg" << int(PictureReader::NoError) << QSize(400, 600);
        QTest::newRow("40 megapixels, decoded smaller") << "huge" << int(PictureReader::NoError) << QSize(2048, 1535);
        QTest::newRow("1-bit palette, 5000 wide") << "mono" << int(PictureReader::NoError) << QSize(2048, 819);
        QTest::newRow("8-bit palette, 5000 wide") << "palette" << int(PictureReader::NoError) << QSize(2048, 819);
        QTest::newRow("text renamed to .png") << "fake" << int(PictureReader::NotAPicture) << QSize(0, 0);
        QTest::newRow("empty file") << "empty" << int(PictureReader::Empty) << QSize(0, 0);
        QTest::newRow("60 megapixels") << "tooLarge" << int(PictureReader::TooLarge) << QSize(0, 0);
        QTest::newRow("missing file") << "missing" << int(PictureReader::CannotOpen) << QSize(0, 0);
    }

    void pictureReaderChecksBeforeDecoding()
    {
        QFETCH(QString, file);
        QFETCH(int, error);
        QFETCH(QSize, size);
        const QHash<QString, QString> paths = {{"png", m_png},
                                               {"jpeg", m_jpeg},
                                               {"huge", m_huge},
                                               {"mono", m_mono},
                                               {"palette", m_palette},
                                               {"fake", m_fakePng},
                                               {"empty", m_empty},
                                               {"tooLarge", m_tooLarge},
                                               {"missing", m_dir.filePath("gone.png")}};
        const PictureReader::Result result = PictureReader::read(paths.value(file));
        QCOMPARE(int(result.error), error);
        QCOMPARE(result.image.size(), size);
        QCOMPARE(result.message.isEmpty(), error == PictureReader::NoError);
        if (file == "huge") {
            // Scaled as a whole: the dark left half is still the left half.
            QVERIFY(qGray(result.image.pixel(10, 700)) < 80);
            QVERIFY(qGray(result.image.pixel(2040, 700)) > 170);
        }
        if (file == "mono" || file == "palette") {
            // Shown as it is, in a standard pixel format: the left half dark under its
            // fine light grid, the right half white, everywhere.
            QCOMPARE(result.image.format(), QImage::Format_RGB32);
            // The mean grey of 40 x 40 blocks: about an eighth of white on the left
            // (grey noise would be half), white on the right.
            auto meanGrey = [&](int left, int top) {
                qint64 sum = 0;
                for (int y = top; y < top + 40; ++y)
                    for (int x = left; x < left + 40; ++x)
                        sum += qGray(result.image.pixel(x, y));
                return sum / 1600;
            };
            for (int top = 0; top + 40 <= 819; top += 120) {
                for (int left = 0; left + 40 <= 1000; left += 160)
                    QVERIFY2(meanGrey(left, top) < 60, qPrintable(QStringLiteral("%1,%2").arg(left).arg(top)));
                for (int left = 1060; left + 40 <= 2048; left += 160)
                    QCOMPARE(meanGrey(left, top), 255);
            }
        }
    }

    void pickerHandsOverPicturesAndRefusesTheRest()
    {
        Window window;
        auto *host = new ViewController;
        showAsRoot(window, host);
        PickerOwner owner;
        auto *picker = new ImagePicker;
        picker->setLibraryDirectory(m_dir.path());
        picker->setDelegate(&owner);
        host->presentViewController(picker, false);
        QCOMPARE(picker->sourceType(), ImagePicker::SourceTypePhotoLibrary);
        QVERIFY(picker->libraryViewController()->isVisible());

        // Chosen in the file chooser as a user does: the name typed, then "选取".
        QFileDialog *chooser = picker->fileChooser();
        QVERIFY(chooser && chooser->isVisible());
        QCOMPARE(chooser->directory().absolutePath(), QDir(m_dir.path()).absolutePath());
        auto *nameEdit = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(nameEdit);
        nameEdit->setText(QStringLiteral("notes.png"));
        QTest::keyClick(nameEdit, Qt::Key_Return);
        QTRY_COMPARE(owner.failures.size(), 1);
        QCOMPARE(owner.failures.first(), PictureReader::messageFor(PictureReader::NotAPicture));
        QVERIFY(owner.picked.isEmpty());
        QVERIFY(chooser->isVisible()); // the picker stays open

        nameEdit->setText(QStringLiteral("quarters.png"));
        QTest::keyClick(nameEdit, Qt::Key_Return);
        QTRY_COMPARE(owner.picked.size(), 1);
        QCOMPARE(owner.picked.first().size(), QSize(300, 200));

        // Cancelled: the delegate hears it and the picker goes.
        QPointer<ImagePicker> guard(picker);
        QMetaObject::invokeMethod(chooser, "reject");
        QCOMPARE(owner.cancels, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QVERIFY(!host->presentedViewController());
    }

    // The completion list of a path typed into the chooser never stays over the next
    // screen (the cropper): it goes with the library, and it does not come back when
    // the completer asks for it later (as it does once a folder that was still being
    // read has been read).
    void completionListGoesWithTheLibrary()
    {
        Window window;
        auto *host = new ViewController;
        showAsRoot(window, host);
        QApplication::setActiveWindow(&window);
        PickerOwner owner;
        auto *picker = new ImagePicker;
        picker->setLibraryDirectory(m_dir.path());
        picker->setDelegate(&owner);
        host->presentViewController(picker, false);
        QFileDialog *chooser = picker->fileChooser();
        auto *nameEdit = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QCompleter *completer = nameEdit->completer();
        QPointer<QWidget> popup = completer->popup();
        const QString typed = QDir(m_dir.path()).absoluteFilePath(QStringLiteral("qu"));
        nameEdit->setFocus();
        QTest::keyClicks(nameEdit, typed);
        completer->setCompletionPrefix(typed);
        QTRY_COMPARE(completer->completionCount(), 1); // quarters.png, once the folder is read
        completer->complete();
        QVERIFY(popup->isVisible());

        picker->pushViewController(new ViewController, false);
        QVERIFY(!chooser->isVisible());
        QVERIFY(!popup->isVisible());
        completer->setCompletionPrefix(typed);
        completer->complete();
        QTRY_VERIFY(!popup->isVisible());
        QTest::qWait(50);
        QVERIFY(!popup->isVisible());

        // Back on the library, it completes again.
        picker->popViewController(false);
        QTRY_VERIFY(chooser->isVisible());
        completer->setCompletionPrefix(typed);
        completer->complete();
        QVERIFY(popup->isVisible());
        QTest::qWait(50);
        QVERIFY(popup->isVisible());
        picker->dismissViewController(false);
        QTRY_VERIFY(!popup || !popup->isVisible());
    }

    void cameraPicturesComeUpright()
    {
        // A portrait picture played as the camera: red above, blue below.
        QImage portrait(600, 800, QImage::Format_RGB32);
        portrait.fill(Qt::blue);
        QPainter(&portrait).fillRect(0, 0, 600, 400, Qt::red);
        const QString path = m_dir.filePath("camera-frame.png");
        QVERIFY(portrait.save(path));
        const PicturesPathGuard played(path);

        Window window;
        auto *host = new ViewController;
        showAsRoot(window, host);
        PickerOwner owner;
        auto *picker = new ImagePicker;
        picker->setCameraDevice(ImagePicker::CameraDeviceFront); // none here: the one camera serves
        picker->setSourceType(ImagePicker::SourceTypeCamera);
        picker->setDelegate(&owner);
        host->presentViewController(picker, false);
        CameraCaptureViewController *camera = picker->cameraViewController();
        QVERIFY(camera && camera->isVisible());
        QVERIFY(!picker->libraryViewController());
        QTRY_VERIFY(!camera->lastPicture().isNull());
        const QImage shown = camera->lastPicture();
        QVERIFY(shown.height() > shown.width());
        QCOMPARE(QColor(shown.pixel(shown.width() / 2, 10)), QColor(Qt::red));
        QCOMPARE(QColor(shown.pixel(shown.width() / 2, shown.height() - 10)), QColor(Qt::blue));

        QTest::mouseClick(camera->findChild<QAbstractButton *>("shutterButton"), Qt::LeftButton);
        QCOMPARE(owner.picked.size(), 1);
        QCOMPARE(owner.picked.first(), shown);
        QTest::mouseClick(camera->findChild<QAbstractButton *>("cameraCancelButton"), Qt::LeftButton);
        QCOMPARE(owner.cancels, 1);
    }

    void cameraThatCannotOpenIsReported()
    {
        const QString path = m_dir.filePath("notes.png"); // no picture: the camera cannot open
        const PicturesPathGuard played(path);
        Window window;
        auto *host = new ViewController;
        showAsRoot(window, host);
        PickerOwner owner;
        auto *picker = new ImagePicker;
        picker->setSourceType(ImagePicker::SourceTypeCamera);
        picker->setDelegate(&owner);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nothing to play"));
        host->presentViewController(picker, false);
        QTRY_COMPARE(owner.failures.size(), 1);
        QCOMPARE(owner.failures.first(), QStringLiteral("无法使用相机"));
        QTest::mouseClick(picker->cameraViewController()->findChild<QAbstractButton *>("shutterButton"),
                          Qt::LeftButton);
        QCOMPARE(owner.failures.size(), 2); // nothing to take
        QVERIFY(owner.picked.isEmpty());
    }

    void cropperCutsACircleAtThePictureResolution()
    {
        const QImage picture = quarters(400, 400);
        const QImage cut = ImageCropper::crop(picture, QRectF(100, 100, 200, 200), ImageCropper::CropModeCircle);
        QCOMPARE(cut.size(), QSize(200, 200));
        QCOMPARE(qAlpha(cut.pixel(2, 2)), 0); // corners outside the circle are transparent
        QCOMPARE(qAlpha(cut.pixel(197, 197)), 0);
        QCOMPARE(QColor(cut.pixel(60, 60)), QColor(Qt::red)); // inside: the picture as it is
        QCOMPARE(QColor(cut.pixel(140, 140)), QColor(Qt::yellow));
        const QImage square = ImageCropper::crop(picture, QRectF(0, 0, 100, 100), ImageCropper::CropModeSquare);
        QCOMPARE(QColor(square.pixel(0, 0)), QColor(Qt::red));
        QCOMPARE(qAlpha(square.pixel(0, 0)), 255);
    }

    void cropperKeepsThePictureOverTheCircle()
    {
        Window window;
        PickerOwner owner;
        // A wide picture: at the start its height fills the circle, centred.
        auto *cropper = new ImageCropper(quarters(800, 400), ImageCropper::CropModeCircle);
        cropper->setDelegate(&owner);
        showAsRoot(window, cropper);
        QCOMPARE(cropper->maskRect(), QRectF(15, (667 - 345) / 2.0, 345, 345));
        QCOMPARE(cropper->cropRect(), QRectF(200, 0, 400, 400));

        // Dragged far to the right: the picture's left edge stops at the circle's.
        QTest::mousePress(cropper->findChild<QWidget *>("cropArea"), Qt::LeftButton, {}, QPoint(100, 300));
        QTest::mouseMove(cropper->findChild<QWidget *>("cropArea"), QPoint(1000, 900));
        QTest::mouseRelease(cropper->findChild<QWidget *>("cropArea"), Qt::LeftButton, {}, QPoint(1000, 900));
        QCOMPARE(cropper->cropRect(), QRectF(0, 0, 400, 400));

        cropper->setZoom(2);
        QCOMPARE(cropper->cropRect().size(), QSizeF(200, 200));
        cropper->setZoom(0.2); // never smaller than the circle
        QCOMPARE(cropper->zoom(), 1.0);

        cropper->chooseButton()->click();
        QCOMPARE(owner.crops.size(), 1);
        QCOMPARE(owner.crops.first().size(), QSize(400, 400));
        QCOMPARE(QColor(owner.crops.first().pixel(120, 120)), QColor(Qt::red));
        cropper->cancelButton()->click();
        QCOMPARE(owner.cropCancels, 1);
    }

    // Return over the picture chooses, never cancels; 取消 needs its own press.
    void cropperReturnChooses()
    {
        Window window;
        PickerOwner owner;
        auto *cropper = new ImageCropper(quarters(400, 400), ImageCropper::CropModeCircle);
        cropper->setDelegate(&owner);
        showAsRoot(window, cropper);
        QTest::keyClick(cropper->findChild<QWidget *>("cropArea"), Qt::Key_Return);
        QCOMPARE(owner.crops.size(), 1);
        QCOMPARE(owner.cropCancels, 0);
        cropper->cancelButton()->click();
        QCOMPARE(owner.cropCancels, 1);
    }

    void dialogBorrowsItsViewAndGivesItBack()
    {
        Window window;
        auto *screen = new ViewController;
        showAsRoot(window, screen);
        auto *picker = new DatePicker(screen);
        picker->hide();
        picker->setDate(QDateTime(QDate(1990, 1, 1), QTime(0, 0)));
        DialogOwner owner;

        for (int round = 0; round < 2; ++round) {
            auto *dialog = new ModalDialog(picker);
            dialog->setButtonTitles({QStringLiteral("确定")});
            dialog->setDelegate(&owner);
            dialog->show(screen);
            QCOMPARE(ModalDialog::topDialog(), dialog);
            QCOMPARE(picker->parentWidget(), dialog);
            QVERIFY(picker->isVisible());
            QCOMPARE(picker->date().date(), round == 0 ? QDate(1990, 1, 1) : QDate(1985, 6, 15));
            // The box holds the picker above its button.
            QVERIFY(dialog->buttonAtIndex(0)->geometry().top() >= picker->geometry().bottom());
            if (round == 0)
                picker->calendar()->setSelectedDate(QDate(1985, 6, 15));
            QTest::mouseClick(dialog->buttonAtIndex(0), Qt::LeftButton);
            QCOMPARE(owner.buttons.size(), round + 1);
            QCOMPARE(picker->parentWidget(), screen); // back with its screen, hidden
            QVERIFY(!picker->isVisible());
            QVERIFY(ModalDialog::visibleDialogs().isEmpty());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(picker->date().date(), QDate(1985, 6, 15)); // the picker outlived both dialogs
    }

    // A dialog with a cancel button is left by it, by Escape and by a tap outside its
    // box; one without is left only by a button.
    void dialogIsLeftByItsCancelButton_data()
    {
        QTest::addColumn<int>("cancelIndex");
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("reported"); // -1: none, the dialog stays
        QTest::newRow("cancel: tap outside") << 0 << "tap outside" << 0;
        QTest::newRow("cancel: Escape") << 0 << "Escape" << 0;
        QTest::newRow("cancel: Return") << 0 << "Return" << 1;
        QTest::newRow("no cancel: tap outside") << -1 << "tap outside" << -1;
        QTest::newRow("no cancel: Escape") << -1 << "Escape" << -1;
    }

    void dialogIsLeftByItsCancelButton()
    {
        QFETCH(int, cancelIndex);
        QFETCH(QString, way);
        QFETCH(int, reported);
        Window window;
        auto *screen = new ViewController;
        showAsRoot(window, screen);
        auto *content = new QWidget(screen);
        content->resize(290, 200);
        DialogOwner owner;
        auto *dialog = new ModalDialog(content);
        dialog->setButtonTitles({QStringLiteral("取消"), QStringLiteral("确定")});
        dialog->setCancelButtonIndex(cancelIndex);
        dialog->setDelegate(&owner);
        dialog->show(screen);
        QCOMPARE(ModalDialog::topDialog(), dialog);
        if (way == QStringLiteral("tap outside"))
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
        else
            QTest::keyClick(dialog, way == QStringLiteral("Escape") ? Qt::Key_Escape : Qt::Key_Return);
        if (reported < 0) {
            QVERIFY(owner.buttons.isEmpty());
            QCOMPARE(ModalDialog::topDialog(), dialog);
            dialog->close();
        } else {
            QCOMPARE(owner.buttons, QList<int>({reported}));
            QVERIFY(ModalDialog::visibleDialogs().isEmpty());
            QCOMPARE(content->parentWidget(), screen);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The date stays on the month shown, as a phone's wheels keep it: another month or
    // year moves it to the same day there (the month's last day when it is shorter).
    void datePickerDateFollowsTheMonthShown()
    {
        DatePicker picker;
        picker.setDate(QDateTime(QDate(1992, 1, 31), QTime(0, 0)));
        QSignalSpy changed(&picker, &DatePicker::dateChanged);
        picker.calendar()->showNextMonth();
        QCOMPARE(picker.date().date(), QDate(1992, 2, 29));
        picker.calendar()->showNextYear();
        QCOMPARE(picker.date().date(), QDate(1993, 2, 28));
        picker.calendar()->setCurrentPage(1985, 7);
        QCOMPARE(picker.date().date(), QDate(1985, 7, 28));
        QCOMPARE(changed.size(), 3);
    }

    // Return in the calendar's year field takes the year and goes no further: the
    // dialog around the picker stays open.
    void datePickerYearFieldKeepsItsReturn()
    {
        Window window;
        auto *screen = new ViewController;
        showAsRoot(window, screen);
        auto *picker = new DatePicker(screen);
        picker->hide();
        picker->setDate(QDateTime(QDate(1970, 3, 3), QTime(0, 0)));
        QApplication::setActiveWindow(&window);
        DialogOwner owner;
        auto *dialog = new ModalDialog(picker);
        dialog->setButtonTitles({QStringLiteral("确定")});
        dialog->setDelegate(&owner);
        dialog->show(screen);
        auto *yearButton = picker->calendar()->findChild<QAbstractButton *>(QStringLiteral("qt_calendar_yearbutton"));
        auto *yearField = picker->calendar()->findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
        QVERIFY(yearButton && yearField);
        QTest::mouseClick(yearButton, Qt::LeftButton);
        QTRY_VERIFY(yearField->isVisible());
        QWidget *typing = QApplication::focusWidget();
        QVERIFY(typing == yearField || yearField->isAncestorOf(typing));
        QTest::keyClick(typing, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(typing, QStringLiteral("2001"));
        QTest::keyClick(typing, Qt::Key_Return);
        QVERIFY(owner.buttons.isEmpty());
        QCOMPARE(ModalDialog::topDialog(), dialog);
        QVERIFY(!yearField->isVisible());
        QCOMPARE(picker->date().date(), QDate(2001, 3, 3));
        dialog->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void datePickerShowsDaysInItsLocale()
    {
        DatePicker picker;
        picker.setPickerLocale(QLocale(QStringLiteral("zh_CN")));
        picker.setDate(QDateTime(QDate(1990, 1, 1), QTime(0, 0)));
        QCOMPARE(picker.calendar()->locale().name(), QStringLiteral("zh_CN"));
        QCOMPARE(picker.calendar()->monthShown(), 1);
        QCOMPARE(picker.calendar()->yearShown(), 1990);
        QSignalSpy changed(&picker, &DatePicker::dateChanged);
        picker.calendar()->setSelectedDate(QDate(1990, 2, 3));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(picker.date(), QDateTime(QDate(1990, 2, 3), QTime(0, 0)));
        picker.setDate(QDateTime()); // an invalid date changes nothing
        QCOMPARE(picker.date().date(), QDate(1990, 2, 3));

        // A locale whose week starts on another day moves the days to other cells;
        // the marked cell is still the chosen day.
        DatePicker later;
        later.setPickerLocale(QLocale(QStringLiteral("de_DE"))); // weeks from Monday
        later.setDate(QDateTime(QDate(1990, 1, 1), QTime(0, 0)));
        later.setPickerLocale(QLocale(QStringLiteral("en_US"))); // weeks from Sunday
        auto *grid = later.calendar()->findChild<QAbstractItemView *>(QStringLiteral("qt_calendar_calendarview"));
        QVERIFY(grid);
        const QModelIndexList marked = grid->selectionModel()->selectedIndexes();
        QCOMPARE(marked.size(), 1);
        QCOMPARE(marked.first().data().toString(), QStringLiteral("1"));
        QCOMPARE(later.date().date(), QDate(1990, 1, 1));
    }
};

QTEST_MAIN(TestKitPickers)
#include "tst_kitpickers.moc"
