#include "util/IPhoneDeviceModel.h"

#include "platform/Logging.h"

#include <QDebug>

#include <sys/utsname.h>

namespace {

struct DeviceName
{
    const char *identifier;
    const char *name;
};

// In table order; the first equal identifier gives the name.
constexpr DeviceName kDeviceNames[] = {
    {"iPhone3,1", "iPhone 4"},       {"iPhone3,3", "iPhone 4"},      {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5"},       {"iPhone5,2", "iPhone 5"},      {"iPhone5,3", "iPhone 5C"},
    {"iPhone5,4", "iPhone 5C"},      {"iPhone6,1", "iPhone 5S"},     {"iPhone6,2", "iPhone 5S"},
    {"iPhone7,2", "iPhone 6"},       {"iPhone7,1", "iPhone 6 Plus"}, {"iPhone8,1", "iPhone 6S"},
    {"iPhone8,2", "iPhone 6S Plus"}, {"iPhone8,4", "iPhone SE"},     {"iPad1,1", "iPad"},
    {"iPad2,1", "iPad 2"},           {"iPad2,2", "iPad 2"},          {"iPad2,3", "iPad 2"},
    {"iPad2,5", "iPad Mini"},        {"iPad4,4", "iPad Mini"},       {"iPad4,5", "iPad Mini"},
    {"iPad4,7", "iPad Mini"},
};

} // namespace

QString IPhoneDeviceModel::currentDeviceModel()
{
    return deviceModelForIdentifier(platform());
}

QString IPhoneDeviceModel::platform()
{
    struct utsname info;
    if (uname(&info) != 0)
        return QString();
    return QString::fromUtf8(info.machine);
}

QString IPhoneDeviceModel::deviceModelForIdentifier(const QString &identifier)
{
    for (const DeviceName &entry : kDeviceNames) {
        if (identifier == QLatin1String(entry.identifier))
            return QString::fromLatin1(entry.name);
    }
    qCInfo(lcKelvura).noquote() << "my device ->" << identifier;
    return identifier;
}
