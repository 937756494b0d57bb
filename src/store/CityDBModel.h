#pragma once

#include <QString>

// One SysCity row.
class CityDBModel
{
public:
    qint64 provinceID = 0;
    qint64 cityID = 0;
    QString cityName;
};
