#include "model/KXHomeNews.h"

#include "platform/JsonMapper.h"

KXHomeNews KXHomeNews::fromJson(const QJsonValue &json)
{
    KXHomeNews model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.ID = JsonMapper::intValue(object, QStringLiteral("id"));
    model.title = JsonMapper::textValue(object, QStringLiteral("title"));
    model.content = JsonMapper::textValue(object, QStringLiteral("content"));
    model.img_url = JsonMapper::textValue(object, QStringLiteral("img_url"));
    return model;
}

QVariantMap KXHomeNews::toParams() const
{
    QVariantMap params;
    params.insert(QStringLiteral("id"), ID);
    if (!title.isNull())
        params.insert(QStringLiteral("title"), title);
    if (!content.isNull())
        params.insert(QStringLiteral("content"), content);
    if (!img_url.isNull())
        params.insert(QStringLiteral("img_url"), img_url);
    return params;
}
