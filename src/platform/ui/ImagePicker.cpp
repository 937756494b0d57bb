#include "platform/ui/ImagePicker.h"

#include "platform/PictureReader.h"
#include "platform/VideoDevices.h"
#include "platform/ui/NavigationItem.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTransform>

namespace {
QString pictureNameFilter()
{
    return QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.PNG *.JPG *.JPEG)");
}

// A file dialog that lives inside a screen: choosing a file or cancelling reports
// to the picker and leaves the chooser on screen (the picker closes as a whole).
class EmbeddedFileChooser : public QFileDialog
{
public:
    EmbeddedFileChooser(QWidget *parent, std::function<void(const QString &)> chosen, std::function<void()> cancelled)
        : QFileDialog(parent)
        , m_chosen(std::move(chosen))
        , m_cancelled(std::move(cancelled))
    {
        setObjectName(QStringLiteral("pictureChooser"));
        setWindowFlags(Qt::Widget);
        setOption(QFileDialog::DontUseNativeDialog);
        setOption(QFileDialog::ReadOnly);
        setOption(QFileDialog::DontResolveSymlinks, false);
        setFileMode(QFileDialog::ExistingFile);
        setAcceptMode(QFileDialog::AcceptOpen);
        setViewMode(QFileDialog::List);
        setSizeGripEnabled(false);
        setNameFilter(pictureNameFilter());
        setLabelText(QFileDialog::LookIn, QStringLiteral("位置"));
        setLabelText(QFileDialog::FileName, QStringLiteral("文件"));
        setLabelText(QFileDialog::FileType, QStringLiteral("类型"));
        setLabelText(QFileDialog::Accept, QStringLiteral("选取"));
        setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
        // The phone-sized screen has no room for the list of places.
        if (QWidget *sidebar = findChild<QWidget *>(QStringLiteral("sidebar")))
            sidebar->hide();
        connect(this, &QFileDialog::fileSelected, this, [this](const QString &file) {
            if (m_chosen)
                m_chosen(file);
        });
        if (QCompleter *completer = nameCompleter())
            completer->popup()->installEventFilter(this);
    }

protected:
    // The file name's completion list is a window of its own. It goes with the
    // chooser and does not come back over the next screen: the completer shows it
    // again when a folder finishes loading after a path was typed into it (for the
    // prefix it had then), whether or not the chooser is still on screen.
    void hideEvent(QHideEvent *event) override
    {
        if (QCompleter *completer = nameCompleter()) {
            completer->popup()->hide();
            completer->setCompletionPrefix(QString());
        }
        QFileDialog::hideEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QCompleter *completer = nameCompleter();
        if (completer && watched == completer->popup() && event->type() == QEvent::Show && !isVisible())
            QMetaObject::invokeMethod(completer->popup(), &QWidget::hide, Qt::QueuedConnection);
        return QFileDialog::eventFilter(watched, event);
    }

    void done(int result) override
    {
        // Stays open: the picker is dismissed as a whole by its owner. The next
        // choice starts afresh (a file typed then is not added to this one).
        setResult(result);
        for (QAbstractItemView *view : findChildren<QAbstractItemView *>())
            if (view->selectionModel())
                view->clearSelection();
        if (result == QDialog::Rejected && m_cancelled)
            m_cancelled();
    }

private:
    QCompleter *nameCompleter() const
    {
        auto *nameEdit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        return nameEdit ? nameEdit->completer() : nullptr;
    }

    std::function<void(const QString &)> m_chosen;
    std::function<void()> m_cancelled;
};
} // namespace

void ImagePickerDelegate::imagePickerDidCancel(ImagePicker *picker)
{
    picker->dismissViewController(true);
}

ImagePicker::ImagePicker(QWidget *parent)
    : NavigationController(nullptr, parent)
    , m_libraryDirectory(defaultLibraryDirectory())
{
    setObjectName(QStringLiteral("imagePicker"));
    setSourceType(SourceTypePhotoLibrary);
}

QString ImagePicker::defaultLibraryDirectory()
{
    const QString configured = qEnvironmentVariable("KELVURA_PICTURES");
    if (!configured.isEmpty() && QDir(configured).exists())
        return configured;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures).exists())
        return pictures;
    return QDir::homePath();
}

void ImagePicker::setLibraryDirectory(const QString &path)
{
    m_libraryDirectory = path;
    if (m_library)
        m_library->setDirectory(path);
}

void ImagePicker::setSourceType(SourceType type)
{
    m_sourceType = type;
    ViewController *root = nullptr;
    if (type == SourceTypeCamera) {
        auto *camera = new CameraCaptureViewController(this, m_cameraDevice);
        m_camera = camera;
        m_library = nullptr;
        root = camera;
    } else {
        auto *library = new PictureLibraryViewController(this, m_libraryDirectory);
        m_library = library;
        m_camera = nullptr;
        root = library;
    }
    setViewControllers({root});
}

void ImagePicker::setCameraDevice(CameraDevice device)
{
    const bool changed = device != m_cameraDevice;
    m_cameraDevice = device;
    if (changed && m_sourceType == SourceTypeCamera)
        setSourceType(SourceTypeCamera);
}

void ImagePicker::setDelegate(ImagePickerDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateGuard = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = m_delegateGuard != nullptr;
}

ImagePickerDelegate *ImagePicker::delegate() const
{
    return (!m_delegateIsObject || m_delegateGuard) ? m_delegate : nullptr;
}

QFileDialog *ImagePicker::fileChooser() const
{
    return m_library ? m_library->fileChooser() : nullptr;
}

void ImagePicker::pickFile(const QString &path)
{
    const PictureReader::Result result = PictureReader::read(path);
    if (result.ok())
        picked(result.image);
    else
        failed(result.message);
}

void ImagePicker::picked(const QImage &image)
{
    if (ImagePickerDelegate *d = delegate())
        d->imagePickerDidFinishPickingImage(this, image);
}

void ImagePicker::failed(const QString &message)
{
    if (ImagePickerDelegate *d = delegate())
        d->imagePickerDidFailToPick(this, message);
}

void ImagePicker::cancelled()
{
    if (ImagePickerDelegate *d = delegate())
        d->imagePickerDidCancel(this);
    else
        dismissViewController(true);
}

// ---------------------------------------------------------------- photo library

PictureLibraryViewController::PictureLibraryViewController(ImagePicker *picker, const QString &directory)
    : m_picker(picker)
{
    setObjectName(QStringLiteral("pictureLibrary"));
    setTitle(QStringLiteral("照片"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    QPointer<PictureLibraryViewController> self(this);
    m_chooser = new EmbeddedFileChooser(
        this,
        [self](const QString &file) {
            if (self && self->m_picker)
                self->m_picker->pickFile(file);
        },
        [self] {
            if (self && self->m_picker)
                self->m_picker->cancelled();
        });
    m_chooser->setDirectory(directory);
    QAbstractButton *cancel = NavigationItem::textButton(QStringLiteral("取消"), [self] {
        if (self && self->m_picker)
            self->m_picker->cancelled();
    });
    cancel->setProperty("cancelsScreen", true); // Escape presses it
    navigationItem()->setRightBarButtonItem(cancel);
}

void PictureLibraryViewController::setDirectory(const QString &path)
{
    m_chooser->setDirectory(path);
}

void PictureLibraryViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    m_chooser->setGeometry(rect());
}

// ---------------------------------------------------------------- camera

struct CameraCaptureViewController::Private
{
    QPointer<ImagePicker> picker;
    ImagePicker::CameraDevice device;
    QPointer<VideoInput> input;
    QLabel *preview = nullptr;
    QPushButton *shutter = nullptr;
    QPushButton *cancel = nullptr;
    QImage lastPicture; // upright, as the phone is held
};

namespace {
// The camera the picker asked for: the front one (a camera of unknown position, such
// as a desktop webcam, faces the user) or the back one; else the default device.
VideoDevice chooseDevice(ImagePicker::CameraDevice wanted)
{
    for (const VideoDevice &device : VideoDevices::videoDevices()) {
        const bool front = device.position != VideoDevice::Position::Back;
        if (front == (wanted == ImagePicker::CameraDeviceFront))
            return device;
    }
    return VideoDevices::defaultVideoDevice();
}

constexpr QSize kPhotoFrameSize(1280, 720);
} // namespace

CameraCaptureViewController::CameraCaptureViewController(ImagePicker *picker, ImagePicker::CameraDevice device)
    : d(new Private)
{
    d->picker = picker;
    d->device = device;
    setObjectName(QStringLiteral("cameraCapture"));
    setTitle(QStringLiteral("拍照"));
}

CameraCaptureViewController::~CameraCaptureViewController()
{
    if (d->input)
        d->input->stop();
    delete d;
}

QImage CameraCaptureViewController::lastPicture() const
{
    return d->lastPicture;
}

void CameraCaptureViewController::takePicture()
{
    if (!d->picker)
        return;
    if (d->lastPicture.isNull())
        d->picker->failed(QStringLiteral("相机还没有画面，请稍候再拍"));
    else
        d->picker->picked(d->lastPicture);
}

void CameraCaptureViewController::viewDidLoad()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    d->preview = new QLabel(this);
    d->preview->setObjectName(QStringLiteral("cameraPreview"));
    d->preview->setAlignment(Qt::AlignCenter);

    d->input = VideoDevices::open(chooseDevice(d->device), this);
    if (d->input) {
        if (d->input->supportsFrameSize(kPhotoFrameSize))
            d->input->setFrameSize(kPhotoFrameSize);
        connect(d->input, &VideoInput::frameReady, this, [this](const QImage &frame) {
            // Sensor frames lie a quarter turn from the picture the user sees.
            d->lastPicture = frame.transformed(QTransform().rotate(90.0), Qt::FastTransformation);
            if (d->preview)
                d->preview->setPixmap(QPixmap::fromImage(d->lastPicture)
                                          .scaled(d->preview->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        });
        connect(d->input, &VideoInput::failed, this, [this](const QString &) {
            if (d->picker)
                d->picker->failed(QStringLiteral("无法使用相机"));
        });
    }

    auto *shutter = new QPushButton(QStringLiteral("拍照"), this);
    shutter->setObjectName(QStringLiteral("shutterButton"));
    shutter->setStyleSheet(QStringLiteral("QPushButton { color: white; border: 2px solid white; border-radius: 30px;"
                                          " font-size: 15px; }"));
    connect(shutter, &QPushButton::clicked, this, &CameraCaptureViewController::takePicture);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("cameraCancelButton"));
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; font-size: 17px; }"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (d->picker)
            d->picker->cancelled();
    });
    d->shutter = shutter;
    d->cancel = cancel;
    layoutControls();
}

void CameraCaptureViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutControls();
}

void CameraCaptureViewController::layoutControls()
{
    if (!d->preview)
        return;
    d->preview->setGeometry(0, 0, width(), height() - 80);
    d->shutter->setGeometry((width() - 60) / 2, height() - 70, 60, 60);
    d->cancel->setGeometry(15, height() - 62, 60, 44);
}

void CameraCaptureViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!d->input) {
        if (d->picker)
            d->picker->failed(QStringLiteral("无法使用相机"));
        return;
    }
    d->input->start();
}

void CameraCaptureViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    if (d->input)
        d->input->stop();
}
