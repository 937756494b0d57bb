#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QVariantMap>

// One hot-news item of the second home page.
class KXHomeNews
{
public:
    qint64 ID = 0; // JSON "id"
    QString title;
    QString content;
    QString img_url;

    // From a JSON object by the key rules of the platform mapper; anything but an
    // object gives an empty model.
    static KXHomeNews fromJson(const QJsonValue &json);
    // One entry per field that has a value, under its JSON key; integers always.
    QVariantMap toParams() const;
};
