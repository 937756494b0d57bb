#pragma once

#include "model/BriefInformationModel.h"

#include <QJsonValue>
#include <QList>

// Article-list reply of the customer/detection server.
class BriefInformationList
{
public:
    QList<BriefInformationModel> newsList; // JSON "newsList"

    // From a JSON object; each list from an array of objects (other elements are
    // skipped). A missing key or anything but an array gives an empty list.
    static BriefInformationList fromJson(const QJsonValue &json);
};
