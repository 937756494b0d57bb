#include "model/BriefInformationModel.h"

#include "platform/JsonMapper.h"

BriefInformationModel BriefInformationModel::fromJson(const QJsonValue &json)
{
    BriefInformationModel model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.ID = JsonMapper::intValue(object, QStringLiteral("id"));
    model.publish_date = JsonMapper::textValue(object, QStringLiteral("publish_date"));
    model.title = JsonMapper::textValue(object, QStringLiteral("title"));
    model.content = JsonMapper::textValue(object, QStringLiteral("content"));
    model.img_url = JsonMapper::textValue(object, QStringLiteral("img_url"));
    return model;
}

QVariantMap BriefInformationModel::toParams() const
{
    QVariantMap params;
    params.insert(QStringLiteral("id"), ID);
    if (!publish_date.isNull())
        params.insert(QStringLiteral("publish_date"), publish_date);
    if (!title.isNull())
        params.insert(QStringLiteral("title"), title);
    if (!content.isNull())
        params.insert(QStringLiteral("content"), content);
    if (!img_url.isNull())
        params.insert(QStringLiteral("img_url"), img_url);
    return params;
}
