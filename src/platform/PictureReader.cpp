#include "platform/PictureReader.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QList>

namespace {
// Formats a chosen picture may have: the raster formats of phone and desktop cameras
// and screenshots. Anything else (SVG, icons, documents) is not a picture here.
bool isPictureFormat(const QByteArray &format)
{
    static const QList<QByteArray> formats = {"png", "jpeg", "jpg", "gif", "bmp", "webp", "tiff", "tif"};
    return formats.contains(format.toLower());
}

PictureReader::Result refused(PictureReader::Error error)
{
    PictureReader::Result result;
    result.error = error;
    result.message = PictureReader::messageFor(error);
    return result;
}
} // namespace

QString PictureReader::messageFor(Error error)
{
    switch (error) {
    case NoError:
        return QString();
    case CannotOpen:
        return QStringLiteral("无法打开所选文件");
    case Empty:
        return QStringLiteral("所选文件是空的，请选择一张图片");
    case NotAPicture:
        return QStringLiteral("所选文件不是图片，请选择一张图片");
    case TooLarge:
        return QStringLiteral("图片过大，请选择5000万像素以内的图片");
    case Damaged:
        return QStringLiteral("图片已损坏，无法读取");
    }
    return QString();
}

PictureReader::Result PictureReader::read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return refused(CannotOpen);
    if (info.size() == 0)
        return refused(Empty);

    // The format from the bytes, never from the file name: a text file named .png
    // is not a picture.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (!reader.canRead() || !isPictureFormat(reader.format()))
        return refused(NotAPicture);

    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels)
        return refused(TooLarge);
    // A format whose decoder can decode smaller (JPEG) does so; the others are decoded
    // whole (within kMaxPixels) and scaled below, once their pixels are in a standard
    // format: the reader's own scaling of what a decoder hands over keeps its pixel
    // format, and a 1-bit or palette picture scaled in its own format comes out as
    // grey noise.
    if (size.isValid() && std::max(size.width(), size.height()) > kMaxSide
        && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(size.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio));
    reader.setAutoTransform(true);

    Result result;
    result.image = reader.read();
    if (result.image.isNull())
        return refused(Damaged);
    // One of two standard formats whatever the file held (1-bit, palette, 16-bit,
    // grey): scaling, cropping and painting then show the picture as it is.
    const QImage::Format standard =
        result.image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (result.image.format() != standard)
        result.image = result.image.convertToFormat(standard);
    if (result.image.isNull())
        return refused(Damaged);
    if (std::max(result.image.width(), result.image.height()) > kMaxSide)
        result.image = result.image.scaled(kMaxSide, kMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return result;
}
