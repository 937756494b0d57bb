#include "account/PersonalCentreConfigModel.h"

#include "platform/BundleImage.h"

PersonalCentreConfigModel::PersonalCentreConfigModel(const QString &title, const QString &icoName,
                                                     const QString &target)
    : title(title)
    , target(target)
{
    if (!icoName.isNull())
        ico = BundleImage::image(icoName, QSize(), 2.0);
}
