#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// One position point of a decoded code, in pixels of the picture that was decoded.
struct ZXResultPoint
{
    float x = 0.0f;
    float y = 0.0f;
    bool operator==(const ZXResultPoint &) const = default;
};

class ZXResult;
using ZXResultPtr = std::shared_ptr<ZXResult>;

// One decoded code: its format, text and bytes, its position points and, from the
// capture, the whole upright camera frame it was found in (originImage).
//
// For a QR code the points are, in this order, the bottom-left, top-left and
// top-right finder-pattern centres, then the alignment-pattern centre when the
// decoder found one (3 or 4 points).
class ZXResult
{
public:
    enum BarcodeFormat : qint32 { kBarcodeFormatNone = -1, kBarcodeFormatQRCode = 0 };

    // Seconds since 1 January 2001, 00:00 UTC, truncated: the timestamp of a result
    // made at that moment.
    static qint64 timestampOf(const QDateTime &moment);

    // The timestamp is now (AppEnvironment::now()) unless given. The text and bytes
    // are kept, the point list is copied; there is no metadata yet.
    ZXResult(const QString &text, const QByteArray &rawBytes, const std::optional<QList<ZXResultPoint>> &resultPoints,
             qint32 format);
    ZXResult(const QString &text, const QByteArray &rawBytes, const std::optional<QList<ZXResultPoint>> &resultPoints,
             qint32 format, qint64 timestamp);

    static ZXResultPtr resultWithText(const QString &text, const QByteArray &rawBytes,
                                      const std::optional<QList<ZXResultPoint>> &resultPoints, qint32 format);
    static ZXResultPtr resultWithText(const QString &text, const QByteArray &rawBytes,
                                      const std::optional<QList<ZXResultPoint>> &resultPoints, qint32 format,
                                      qint64 timestamp);

    // Stores the value under the metadata type (the map is made on first use).
    void putMetadata(quint32 type, const QVariant &value);
    // Adopts the map when there is none yet, otherwise adds its entries; an absent
    // map changes nothing.
    void putAllMetadata(const std::optional<QMap<quint32, QVariant>> &metadata);
    // Adopts a copy of the points when there is no list yet, otherwise appends them
    // (an empty list adds nothing).
    void addResultPoints(const QList<ZXResultPoint> &points);

    // The text.
    QString description() const { return m_text; }

    qint32 barcodeFormat() const { return m_barcodeFormat; }
    QString text() const { return m_text; }
    QByteArray rawBytes() const { return m_rawBytes; }
    // The points; empty when there is no list.
    QList<ZXResultPoint> resultPoints() const { return m_resultPoints.value_or(QList<ZXResultPoint>()); }
    bool hasResultPoints() const { return m_resultPoints.has_value(); }
    void setResultPoints(const std::optional<QList<ZXResultPoint>> &points) { m_resultPoints = points; }
    QImage originImage() const { return m_originImage; }
    void setOriginImage(const QImage &image) { m_originImage = image; }
    // The metadata; absent until the first entry.
    std::optional<QMap<quint32, QVariant>> resultMetadata() const { return m_resultMetadata; }
    void setResultMetadata(const std::optional<QMap<quint32, QVariant>> &metadata) { m_resultMetadata = metadata; }
    qint64 timestamp() const { return m_timestamp; }

private:
    qint32 m_barcodeFormat = kBarcodeFormatNone;
    QString m_text;
    QByteArray m_rawBytes;
    std::optional<QList<ZXResultPoint>> m_resultPoints;
    QImage m_originImage;
    std::optional<QMap<quint32, QVariant>> m_resultMetadata;
    qint64 m_timestamp = 0;
};
