#pragma once

#include "platform/ui/NavigationController.h"

#include <QImage>
#include <QPointer>
#include <QStringList>

class ImagePicker;
class QFileDialog;
class PictureLibraryViewController;
class CameraCaptureViewController;

class ImagePickerDelegate
{
public:
    virtual ~ImagePickerDelegate() = default;
    // A picture was chosen or taken: the picture as it is (upright, not edited).
    virtual void imagePickerDidFinishPickingImage(ImagePicker *picker, const QImage &originalImage) = 0;
    // The chosen file is no picture the picker can use, or the camera failed; the
    // picker stays open so the user can choose again or cancel.
    virtual void imagePickerDidFailToPick(ImagePicker *picker, const QString &message) = 0;
    // The user cancelled the picker. By default the picker is dismissed.
    virtual void imagePickerDidCancel(ImagePicker *picker);
};

// The image picker, presented modally as a navigation stack of its own. Its source
// is the photo library (the default): a file chooser that lists pictures, starting
// in the user's picture folder; or the camera (VideoDevices): its live picture with a
// shutter button. Only still images are offered. Pictures are read through
// PictureReader, so files that are not pictures, empty files and pictures larger
// than it accepts are refused with its message. The owner may push further screens
// (a cropper) on the picker's stack and dismisses the picker when done.
class ImagePicker : public NavigationController
{
    Q_OBJECT
public:
    enum SourceType { SourceTypePhotoLibrary = 0, SourceTypeCamera = 1 };
    enum CameraDevice { CameraDeviceRear = 0, CameraDeviceFront = 1 };

    explicit ImagePicker(QWidget *parent = nullptr);

    SourceType sourceType() const { return m_sourceType; }
    // Set before the picker is presented; the screen of that source becomes the root.
    void setSourceType(SourceType type);
    CameraDevice cameraDevice() const { return m_cameraDevice; }
    void setCameraDevice(CameraDevice device);
    // "image" only; other media types are not offered.
    QStringList mediaTypes() const { return m_mediaTypes; }
    void setMediaTypes(const QStringList &types) { m_mediaTypes = types; }

    // The delegate is not owned; one that is a QObject is not called after its end.
    void setDelegate(ImagePickerDelegate *delegate);
    ImagePickerDelegate *delegate() const;

    // The folder the photo library opens in: $KELVURA_PICTURES, else the user's
    // picture folder, else the home folder.
    static QString defaultLibraryDirectory();
    void setLibraryDirectory(const QString &path);

    // The photo library's screen (null with the camera as source) and its file chooser.
    PictureLibraryViewController *libraryViewController() const { return m_library; }
    // The camera's screen (null with the photo library as source).
    CameraCaptureViewController *cameraViewController() const { return m_camera; }
    QFileDialog *fileChooser() const;

    // Reads the file as the photo library does when the user chooses it.
    void pickFile(const QString &path);

private:
    friend class PictureLibraryViewController;
    friend class CameraCaptureViewController;
    void picked(const QImage &image);
    void failed(const QString &message);
    void cancelled();

    SourceType m_sourceType = SourceTypePhotoLibrary;
    CameraDevice m_cameraDevice = CameraDeviceRear;
    QStringList m_mediaTypes {QStringLiteral("image")};
    ImagePickerDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
    QPointer<PictureLibraryViewController> m_library;
    QPointer<CameraCaptureViewController> m_camera;
    QString m_libraryDirectory;
};

// The photo library: a file chooser of pictures filling the screen.
class PictureLibraryViewController : public ViewController
{
    Q_OBJECT
public:
    PictureLibraryViewController(ImagePicker *picker, const QString &directory);
    QFileDialog *fileChooser() const { return m_chooser; }
    void setDirectory(const QString &path);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<ImagePicker> m_picker;
    QFileDialog *m_chooser = nullptr;
};

// The camera: the live picture of the machine's camera (or of the pictures played as
// one, see VideoDevices), upright as the user holds the phone; "拍照" takes the
// picture shown, "取消" cancels. A camera that cannot be opened or fails is reported
// to the picker's delegate.
class CameraCaptureViewController : public ViewController
{
    Q_OBJECT
public:
    CameraCaptureViewController(ImagePicker *picker, ImagePicker::CameraDevice device);
    ~CameraCaptureViewController() override;

    // The picture shown last (null before the first frame).
    QImage lastPicture() const;
    // The shutter's action.
    void takePicture();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutControls();
    struct Private;
    Private *d;
};
