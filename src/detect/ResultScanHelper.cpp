#include "detect/ResultScanHelper.h"

#include "detect/KXQRErrorCode2String.h"
#include "detect/analysis/Four2Twelve.h"
#include "detect/analysis/WhiteBalance.h"
#include "store/KXDBManager.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the pixel buffer's words are read as R, G, B, A bytes");

qint64 ResultScanHelper::analysisWithFullImage(const QImage &fullImage, const QString &qrString,
                                               const KXQRPosition &subImagePosition, const Completion &completion)
{
    qint64 code = KXQRErrorCode2String::WrongProduct;
    // A product that cannot be looked up or a patch that cannot be stored because
    // the database cannot be opened or written is the disk's failure, not the card's.
    const quint64 storageFailures = KXDBManager::storageFailures();
    const auto finish = [&]() {
        if ((code == KXQRErrorCode2String::WrongProduct || code == KXQRErrorCode2String::ExpiredProduct)
            && KXDBManager::storageFailures() != storageFailures)
            code = KXQRErrorCode2String::StorageFailed;
        if (completion)
            completion(code, m_scanPointModel.get());
        return code;
    };

    if (qrString.size() < 16)
        return finish();
    m_productID = KXDBManager::getProductIDWithType(qrString.left(1));
    if (m_productID == -1)
        return finish();

    getDetectPointPositions(subImagePosition, qrString);
    if (!m_scanPointModel->checkIfAllPointsInImageRange(fullImage)) {
        code = KXQRErrorCode2String::CardNotFound;
        return finish();
    }

    m_scanPointModel->setBackImage(whiteBalancedImage(fullImage));
    code = m_scanPointModel->startAnalyze() ? KXQRErrorCode2String::NoError : KXQRErrorCode2String::ExpiredProduct;
    return finish();
}

void ResultScanHelper::getDetectPointPositions(const KXQRPosition &subImagePosition, const QString &qrString)
{
    float reference[8] = {
        float(subImagePosition.bottomLeft().x),
        float(subImagePosition.bottomLeft().y),
        float(subImagePosition.topLeft().x),
        float(subImagePosition.topLeft().y),
        float(subImagePosition.topRight().x),
        float(subImagePosition.topRight().y),
        0.0f,
        0.0f,
    };
    int count = 3;
    if (subImagePosition.hasBottomRight()) {
        reference[6] = float(subImagePosition.bottomRight().x);
        reference[7] = float(subImagePosition.bottomRight().y);
        count = 4;
    }
    float twelve[24];
    Four2Twelve::transform(reference, count, twelve);
    m_scanPointModel = std::make_unique<ScanPointModel>(twelve, m_productID, qrString);
}

PixelBuffer ResultScanHelper::pixelBufferFromImage(const QImage &image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return PixelBuffer();
    const int width = image.width();
    const int height = image.height();
    PixelBuffer buffer(width, height);

    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // 0xAARRGGBB words (a camera's BGRA bytes): swap red and blue.
        for (int y = 0; y < height; ++y) {
            const auto *in = reinterpret_cast<const uint32_t *>(image.constScanLine(y));
            uint32_t *out = buffer.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x) {
                const uint32_t w = in[x];
                out[x] = ((w >> 16) & 0xFFu) | (w & 0xFF00FF00u) | ((w & 0xFFu) << 16);
            }
        }
        break;
    default: {
        // Premultiplied R, G, B, A bytes: what drawing the picture into a zero-filled
        // buffer of that layout gives.
        const QImage rgba = image.format() == QImage::Format_RGBA8888_Premultiplied
                                ? image
                                : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer.data() + size_t(y) * size_t(width), rgba.constScanLine(y), size_t(width) * 4);
        break;
    }
    }
    return buffer;
}

QImage ResultScanHelper::imageFromPixelBuffer(PixelBuffer buffer)
{
    if (buffer.isEmpty())
        return QImage();
    // The picture shares the buffer's pixels (rows of exactly width words) and frees
    // them when its last copy goes.
    auto *owned = new PixelBuffer(std::move(buffer));
    return QImage(
        reinterpret_cast<uchar *>(owned->data()), owned->width(), owned->height(), qsizetype(owned->width()) * 4,
        QImage::Format_RGBA8888_Premultiplied, [](void *info) { delete static_cast<PixelBuffer *>(info); }, owned);
}

QImage ResultScanHelper::whiteBalancedImage(const QImage &image)
{
    return imageFromPixelBuffer(WhiteBalance::getWhiteBalance(pixelBufferFromImage(image)));
}
