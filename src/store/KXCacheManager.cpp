#include "store/KXCacheManager.h"

#include "model/AppKeys.h"
#include "platform/UserDefaults.h"

#include <QDebug>
#include <QVariant>
#include <QVariantList>

namespace {

// Stored as a list of texts, so that an empty array and a one-element array come back
// as arrays.
void store(const QString &key, const QStringList &addresses)
{
    UserDefaults::remove(key);
    QVariantList list;
    list.reserve(addresses.size());
    for (const QString &address : addresses)
        list.append(address);
    UserDefaults::setValue(key, list);
    if (!UserDefaults::synchronize())
        qDebug() << "KXCacheManager: cannot write the preferences for" << key;
}

std::optional<QStringList> load(const QString &key)
{
    if (!UserDefaults::contains(key))
        return std::nullopt;
    const QVariant value = UserDefaults::value(key);
    // The preferences file writes an empty list as "@Invalid()", which reads back
    // as an invalid value: the entry is there, so it is the empty array.
    if (!value.isValid())
        return QStringList();
    if (value.typeId() == QMetaType::QString)
        return QStringList {value.toString()};
    if (!value.canConvert<QStringList>())
        return std::nullopt;
    return value.toStringList();
}

} // namespace

void KXCacheManager::setTopBannerImage(const QStringList &addresses)
{
    store(AppKeys::kTopBannerImageKey, addresses);
}

std::optional<QStringList> KXCacheManager::getTopBannerImage()
{
    return load(AppKeys::kTopBannerImageKey);
}

void KXCacheManager::setBottomBannerImage(const QStringList &addresses)
{
    store(AppKeys::kBottomBannerImageKey, addresses);
}

std::optional<QStringList> KXCacheManager::getBottomBannerImage()
{
    return load(AppKeys::kBottomBannerImageKey);
}
