#include "detect/ResultScanHelper.h"

#include "detect/KXQRErrorCode2String.h"
#include "detect/analysis/Four2Twelve.h"
#include "detect/analysis/WhiteBalance.h"
#include "store/KXDBManager.h"

#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little,
              "the pixel buffer's words are read as R, G, B, A bytes");

qint64 ResultScanHelper::analysisWithFullImage(const QImage &fullImage, const QString &qrString,
                                               const KXQRPosition &subImagePosition, const Completion &completion)
{
    qint64 code = KXQRErrorCode2String::WrongProduct;
    const auto finish = [&]() {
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
        float(subImagePosition.bottomLeft().x), float(subImagePosition.bottomLeft().y),
        float(subImagePosition.topLeft().x),    float(subImagePosition.topLeft().y),
        float(subImagePosition.topRight().x),   float(subImagePosition.topRight().y),
        0.0f,                                   0.0f,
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
    // Premultiplied R, G, B, A bytes: what drawing the picture into a zero-filled
    // buffer of that layout gives.
    const QImage rgba = image.format() == QImage::Format_RGBA8888_Premultiplied
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    PixelBuffer buffer(rgba.width(), rgba.height());
    const size_t rowBytes = size_t(rgba.width()) * 4;
    for (int y = 0; y < rgba.height(); ++y)
        std::memcpy(buffer.data() + size_t(y) * size_t(rgba.width()), rgba.constScanLine(y), rowBytes);
    return buffer;
}

QImage ResultScanHelper::imageFromPixelBuffer(const PixelBuffer &buffer)
{
    if (buffer.isEmpty())
        return QImage();
    QImage image(buffer.width(), buffer.height(), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return QImage();
    const size_t rowBytes = size_t(buffer.width()) * 4;
    for (int y = 0; y < buffer.height(); ++y)
        std::memcpy(image.scanLine(y), buffer.data() + size_t(y) * size_t(buffer.width()), rowBytes);
    return image;
}

QImage ResultScanHelper::whiteBalancedImage(const QImage &image)
{
    return imageFromPixelBuffer(WhiteBalance::getWhiteBalance(pixelBufferFromImage(image)));
}
