#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

// The elements of a reply list: one Model (built with Model::fromJson) for each JSON
// object of the array, in array order; other elements are skipped. Anything but an
// array gives an empty list.
template<class Model>
QList<Model> modelsFromArray(const QJsonValue &value)
{
    QList<Model> list;
    const QJsonArray array = value.toArray();
    for (const QJsonValue &element : array) {
        if (element.isObject())
            list.append(Model::fromJson(element));
    }
    return list;
}
