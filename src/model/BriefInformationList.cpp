#include "model/BriefInformationList.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
QList<BriefInformationModel> elements(const QJsonValue &value)
{
    QList<BriefInformationModel> list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            list.append(BriefInformationModel::fromJson(element));
    }
    return list;
}
} // namespace

BriefInformationList BriefInformationList::fromJson(const QJsonValue &json)
{
    BriefInformationList model;
    const QJsonObject object = json.toObject();
    model.newsList = elements(object.value(QStringLiteral("newsList")));
    return model;
}
