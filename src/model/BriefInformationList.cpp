#include "model/BriefInformationList.h"

#include "model/ModelList.h"

#include <QJsonObject>

BriefInformationList BriefInformationList::fromJson(const QJsonValue &json)
{
    BriefInformationList model;
    const QJsonObject object = json.toObject();
    model.newsList = modelsFromArray<BriefInformationModel>(object.value(QStringLiteral("newsList")));
    return model;
}
