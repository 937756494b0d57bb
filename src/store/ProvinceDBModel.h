#pragma once

#include <QString>

// One SysProvince row.
class ProvinceDBModel
{
public:
    qint64 provinceID = 0;
    QString provinceName;
};
