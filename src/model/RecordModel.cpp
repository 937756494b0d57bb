#include "model/RecordModel.h"

#include "platform/JsonMapper.h"

RecordModel RecordModel::fromJson(const QJsonValue &json)
{
    RecordModel model;
    if (!json.isObject())
        return model;
    const QJsonObject object = json.toObject();
    model.set_day = JsonMapper::textValue(object, QStringLiteral("set_day"));
    model.hospital_id = JsonMapper::intValue(object, QStringLiteral("hospital_id"));
    model.department = JsonMapper::textValue(object, QStringLiteral("department"));
    model.realname = JsonMapper::textValue(object, QStringLiteral("realname"));
    return model;
}

QVariantMap RecordModel::toParams() const
{
    QVariantMap params;
    if (!set_day.isNull())
        params.insert(QStringLiteral("set_day"), set_day);
    params.insert(QStringLiteral("hospital_id"), hospital_id);
    if (!department.isNull())
        params.insert(QStringLiteral("department"), department);
    if (!realname.isNull())
        params.insert(QStringLiteral("realname"), realname);
    return params;
}
