#pragma once

#include <QImage>
#include <QObject>

// A layer that shows one picture (debug views of a capture: the luminance or the
// binarised picture of each frame). setImage() may be called from any thread; the
// picture changes, and changed() is emitted, on the layer's own thread.
class ImageLayer : public QObject
{
    Q_OBJECT
public:
    explicit ImageLayer(QObject *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);

signals:
    void changed();

private:
    QImage m_image;
};
