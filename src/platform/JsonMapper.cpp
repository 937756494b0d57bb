#include "platform/JsonMapper.h"

#include <QJsonDocument>
#include <QLocale>
#include <cmath>
#include <limits>

namespace JsonMapper {

qint64 toInt(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return 0;
        if (d >= 9.2e18 || d <= -9.2e18)
            return d > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        return static_cast<qint64>(d);
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed();
        bool ok = false;
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return i;
        const double d = text.toDouble(&ok);
        if (ok && std::isfinite(d) && d < 9.2e18 && d > -9.2e18)
            return static_cast<qint64>(d);
    }
    return 0;
}

qint64 intValue(const QJsonObject &object, const QString &key)
{
    return toInt(object.value(key));
}

QString toText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.2e18)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return QString();
}

QString textValue(const QJsonObject &object, const QString &key)
{
    return toText(object.value(key));
}

QJsonObject toObject(const QJsonValue &value, bool *ok)
{
    if (ok)
        *ok = true;
    if (value.isObject())
        return value.toObject();
    if (value.isString()) {
        QJsonParseError error {};
        const QJsonDocument doc = QJsonDocument::fromJson(value.toString().toUtf8(), &error);
        if (error.error == QJsonParseError::NoError && doc.isObject())
            return doc.object();
    }
    if (ok)
        *ok = false;
    return QJsonObject();
}

QString compactText(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace JsonMapper
