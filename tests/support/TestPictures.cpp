#include "support/TestPictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>
#include <array>

namespace TestPictures {

QByteArray png(const QColor &color, const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

namespace {
quint32 crc32(const QByteArray &bytes)
{
    static const auto table = [] {
        std::array<quint32, 256> t {};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, '\0');
    qToBigEndian(value, out.data());
    return out;
}

QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray typed = type + data;
    return bigEndian(quint32(data.size())) + typed + bigEndian(crc32(typed));
}
} // namespace

QByteArray sparsePng(const QSize &size)
{
    // Header: width, height, bit depth 8, RGB, deflate, no filter method, no interlace.
    const QByteArray header = bigEndian(quint32(size.width())) + bigEndian(quint32(size.height()))
                              + QByteArray::fromHex("0802000000");
    // Every row: filter byte 0, then three zero bytes a pixel. qCompress gives a zlib
    // stream behind a four-byte length.
    const qsizetype rowBytes = 1 + 3 * qsizetype(size.width());
    const QByteArray pixels = qCompress(QByteArray(rowBytes * size.height(), '\0'), 9).mid(4);
    return QByteArray::fromHex("89504E470D0A1A0A") + chunk("IHDR", header) + chunk("IDAT", pixels)
           + chunk("IEND", QByteArray());
}

QByteArray progressiveJpeg(const QSize &size, int extraScans, int *scans)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.setQuality(90);
    if (!writer.write(image))
        return QByteArray();
    // Coded data never holds 0xFF 0xDA (a coded 0xFF is followed by 0x00), so the
    // last one is the start of the last scan, which runs to the end marker.
    const qsizetype last = bytes.lastIndexOf("\xFF\xDA");
    if (last < 0 || !bytes.endsWith("\xFF\xD9"))
        return QByteArray();
    if (scans)
        *scans = int(bytes.count("\xFF\xDA")) + extraScans;
    const QByteArray scan = bytes.mid(last, bytes.size() - 2 - last);
    QByteArray out = bytes.left(bytes.size() - 2);
    out.reserve(out.size() + scan.size() * qsizetype(extraScans) + 2);
    for (int i = 0; i < extraScans; ++i)
        out += scan;
    return out + QByteArray("\xFF\xD9");
}

QColor centre(const QImage &image)
{
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace TestPictures
