#include "platform/ImageLayer.h"

#include <QThread>

ImageLayer::ImageLayer(QObject *parent)
    : QObject(parent)
{ }

void ImageLayer::setImage(const QImage &image)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, image] { setImage(image); }, Qt::QueuedConnection);
        return;
    }
    m_image = image;
    emit changed();
}
