#include "util/QWUtils.h"

#include "platform/AppEnvironment.h"
#include "platform/VideoDevices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace {

const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

constexpr qint64 kSecondsPerMonth = 2592000; // 30 days of 86,400 s

bool wholeMatch(const QString &text, const QRegularExpression &pattern)
{
    if (text.isNull())
        return false;
    return pattern.match(text).hasMatch();
}

QRegularExpression anchored(const char *pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QString::fromLatin1(pattern)));
}

} // namespace

qint64 QWUtils::calculateMonthsSince(const QDateTime &date)
{
    if (!date.isValid())
        return 0;
    const qint64 seconds = date.msecsTo(AppEnvironment::now()) / 1000; // toward zero
    return seconds / kSecondsPerMonth;
}

QString QWUtils::convertDateToString(const QDateTime &date, int type)
{
    if (!date.isValid())
        return QString();
    return date.toLocalTime().toString(type != 0 ? kDateTimeFormat : kDateFormat);
}

QDateTime QWUtils::convertStringToDate(const QString &text)
{
    if (text.isEmpty())
        return QDateTime();
    if (text.contains(QLatin1Char(':'))) {
        const QDateTime parsed = QDateTime::fromString(text, kDateTimeFormat);
        if (!parsed.isValid())
            return QDateTime();
        return QDateTime(parsed.date(), parsed.time(), Qt::LocalTime);
    }
    const QDate day = QDate::fromString(text, kDateFormat);
    if (!day.isValid())
        return QDateTime();
    return day.startOfDay(Qt::LocalTime);
}

void QWUtils::turnTorchOn(bool on)
{
    // The light belongs to the camera: the one the capture already holds open, or
    // else an input of the default camera kept for the run (owned by the
    // application object, so it goes before Qt shuts down).
    VideoInput *input = VideoDevices::inputInUse();
    if (!input) {
        const VideoDevice device = VideoDevices::defaultVideoDevice();
        if (device.isNull()) {
            qDebug() << "turnTorchOn: no camera on this device, torch unchanged";
            return;
        }
        static QPointer<VideoInput> own;
        if (!own || !(own->device() == device)) {
            delete own.data();
            own = VideoDevices::open(device, QCoreApplication::instance());
        }
        input = own;
        if (!input) {
            qDebug() << "turnTorchOn: the camera cannot be opened, torch unchanged";
            return;
        }
    }
    if (!input->hasTorch()) {
        qDebug() << "turnTorchOn: the camera has no torch, torch unchanged";
        return;
    }
    input->setTorchOn(on);
}

QImage QWUtils::scaleImage(const QImage &image, const QSize &size)
{
    if (size.isEmpty())
        return QImage();
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&result);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), image, image.rect());
    }
    return result;
}

QString QWUtils::KXWritableDatabasePath()
{
    return AppEnvironment::documentsPath() + QStringLiteral("/Kelvura_core.db");
}

QString QWUtils::KXSeedDatabasePath()
{
    return AppEnvironment::pathForResource(QStringLiteral("Kelvura_core"), QStringLiteral("db"));
}

bool QWUtils::checkTelNumber(const QString &text)
{
    static const QRegularExpression pattern = anchored("^1\\d{10}$");
    return wholeMatch(text, pattern);
}

bool QWUtils::checkPassword(const QString &text)
{
    static const QRegularExpression pattern = anchored("^[a-zA-Z0-9]{6,20}");
    return wholeMatch(text, pattern);
}

bool QWUtils::checkVerifyCode(const QString &text)
{
    static const QRegularExpression pattern = anchored("^[a-zA-Z0-9]{4}");
    return wholeMatch(text, pattern);
}

bool QWUtils::checkEMail(const QString &text)
{
    static const QRegularExpression pattern = anchored("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}");
    return wholeMatch(text, pattern);
}

bool QWUtils::checkIdentityCard(const QString &text)
{
    static const QRegularExpression pattern = anchored("^(\\d{14}|\\d{17})(\\d|[xX])$");
    return wholeMatch(text, pattern);
}

QImage QWUtils::createQRImageWithContent(const QString &content, qreal size)
{
    if (content.isNull())
        return QImage();
    QImage code;
    try {
        // Error correction M and a one-module quiet zone; one pixel per module.
        const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                            .setEncoding(ZXing::CharacterSet::UTF8)
                                            .setEccLevel(4)
                                            .setMargin(1)
                                            .encode(content.toStdString(), 0, 0);
        code = QImage(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
        for (int y = 0; y < matrix.height(); ++y) {
            uchar *row = code.scanLine(y);
            for (int x = 0; x < matrix.width(); ++x)
                row[x] = matrix.get(x, y) ? 0 : 255;
        }
    } catch (const std::exception &error) {
        qDebug() << "createQRImageWithContent: cannot encode the text:" << error.what();
        return QImage();
    }
    return createNonInterpolatedUIImageFormCIImage(code, size);
}

QImage QWUtils::createNonInterpolatedUIImageFormCIImage(const QImage &codeImage, qreal size)
{
    if (codeImage.isNull() || !(size > 0))
        return QImage();
    const QImage source = codeImage.convertToFormat(QImage::Format_Grayscale8);
    const double extentWidth = source.width();
    const double extentHeight = source.height();
    const double scale = std::min(size / extentWidth, size / extentHeight);
    const double w = extentWidth * scale;
    const double h = extentHeight * scale;
    if (!(w >= 1.0 && h >= 1.0) || w > 65536.0 || h > 65536.0)
        return QImage();
    const int width = static_cast<int>(static_cast<unsigned>(w)); // truncated, not rounded
    const int height = static_cast<int>(static_cast<unsigned>(h));

    QImage bitmap(width, height, QImage::Format_Grayscale8);
    // Nearest module for every pixel centre: hard-edged square blocks.
    std::vector<int> column(width);
    for (int x = 0; x < width; ++x)
        column[x] = std::min(source.width() - 1, static_cast<int>(std::floor((x + 0.5) / scale)));
    for (int y = 0; y < height; ++y) {
        const int sy = std::min(source.height() - 1, static_cast<int>(std::floor((y + 0.5) / scale)));
        const uchar *from = source.constScanLine(sy);
        uchar *to = bitmap.scanLine(y);
        for (int x = 0; x < width; ++x)
            to[x] = from[column[x]];
    }
    return bitmap;
}
