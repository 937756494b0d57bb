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
    reader.setAutoTransform(true);
    Result result;
    // One of two standard formats whatever the file held (1-bit, palette, 16-bit,
    // grey): scaling, cropping and painting then show the picture as it is.
    result.image = toStandardFormat(decodeWithin(reader, kMaxSide));
    if (result.image.isNull())
        return refused(Damaged);
    return result;
}

QImage PictureReader::toStandardFormat(const QImage &image)
{
    if (image.isNull())
        return image;
    const QImage::Format standard =
        image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return image.format() == standard ? image : image.convertToFormat(standard);
}

QImage PictureReader::decodeWithin(QImageReader &reader, int maxSide)
{
    const QSize size = reader.size();
    const auto tooLarge = [maxSide](const QSize &s) {
        return maxSide > 0 && std::max(s.width(), s.height()) > maxSide;
    };
    const QByteArray format = reader.format().toLower();
    if (size.isValid() && tooLarge(size) && (format == "jpeg" || format == "jpg")
        && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull() || !tooLarge(image.size()))
        return image;
    image = toStandardFormat(image);
    if (image.isNull())
        return image;
    return image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}
