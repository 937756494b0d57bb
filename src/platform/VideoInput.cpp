#include "platform/VideoInput.h"

#include "platform/VideoDevices.h"

#include <QDebug>

VideoInput::VideoInput(const VideoDevice &device, QObject *parent)
    : QObject(parent)
    , m_device(device)
{
    VideoDevices::inputOpened(this);
}

VideoInput::~VideoInput()
{
    VideoDevices::inputClosed(this);
}

void VideoInput::fail(const QString &why)
{
    if (hasFailed())
        return;
    m_error = why.isEmpty() ? QStringLiteral("failed") : why;
    qWarning().noquote() << "Video input" << m_device.description << "failed:" << m_error;
    emit failed(m_error);
}

QImage VideoInput::coverCrop(const QImage &picture, const QSize &size)
{
    if (picture.isNull() || size.isEmpty())
        return QImage();
    if (picture.size() == size)
        return picture;
    const QSize scaled = picture.size().scaled(size, Qt::KeepAspectRatioByExpanding);
    const QImage big = picture.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint origin((big.width() - size.width()) / 2, (big.height() - size.height()) / 2);
    return big.copy(QRect(origin, size));
}
