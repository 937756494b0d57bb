#include "detect/ZXResult.h"

#include "platform/AppEnvironment.h"

#include <QDateTime>
#include <QTimeZone>

qint64 ZXResult::timestampOf(const QDateTime &moment)
{
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    // Whole seconds, truncated toward zero (also before the reference date).
    return reference.msecsTo(moment) / 1000;
}

ZXResult::ZXResult(const QString &text, const QByteArray &rawBytes,
                   const std::optional<QList<ZXResultPoint>> &resultPoints, qint32 format)
    : ZXResult(text, rawBytes, resultPoints, format, timestampOf(AppEnvironment::now()))
{ }

ZXResult::ZXResult(const QString &text, const QByteArray &rawBytes,
                   const std::optional<QList<ZXResultPoint>> &resultPoints, qint32 format, qint64 timestamp)
    : m_barcodeFormat(format)
    , m_text(text)
    , m_rawBytes(rawBytes)
    , m_resultPoints(resultPoints)
    , m_timestamp(timestamp)
{ }

ZXResultPtr ZXResult::resultWithText(const QString &text, const QByteArray &rawBytes,
                                     const std::optional<QList<ZXResultPoint>> &resultPoints, qint32 format)
{
    return std::make_shared<ZXResult>(text, rawBytes, resultPoints, format);
}

ZXResultPtr ZXResult::resultWithText(const QString &text, const QByteArray &rawBytes,
                                     const std::optional<QList<ZXResultPoint>> &resultPoints, qint32 format,
                                     qint64 timestamp)
{
    return std::make_shared<ZXResult>(text, rawBytes, resultPoints, format, timestamp);
}

void ZXResult::putMetadata(quint32 type, const QVariant &value)
{
    if (!m_resultMetadata)
        m_resultMetadata.emplace();
    m_resultMetadata->insert(type, value);
}

void ZXResult::putAllMetadata(const std::optional<QMap<quint32, QVariant>> &metadata)
{
    if (!metadata)
        return;
    if (!m_resultMetadata) {
        m_resultMetadata = metadata;
        return;
    }
    for (auto it = metadata->cbegin(); it != metadata->cend(); ++it)
        m_resultMetadata->insert(it.key(), it.value());
}

void ZXResult::addResultPoints(const QList<ZXResultPoint> &points)
{
    if (!m_resultPoints)
        m_resultPoints = points;
    else if (!points.isEmpty())
        m_resultPoints->append(points);
}
