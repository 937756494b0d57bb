#include "model/QWInformationParamModel.h"

#include "platform/JsonMapper.h"

QWInformationParamModel QWInformationParamModel::fromJson(const QJsonValue &json)
{
    QWInformationParamModel model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.classid = JsonMapper::intValue(object, QStringLiteral("classid"));
    model.classid1 = JsonMapper::intValue(object, QStringLiteral("classid1"));
    model.ID = JsonMapper::intValue(object, QStringLiteral("id"));
    model.d = JsonMapper::intValue(object, QStringLiteral("d"));
    return model;
}

QVariantMap QWInformationParamModel::toParams() const
{
    QVariantMap params;
    params.insert(QStringLiteral("classid"), classid);
    params.insert(QStringLiteral("classid1"), classid1);
    params.insert(QStringLiteral("id"), ID);
    params.insert(QStringLiteral("d"), d);
    return params;
}
