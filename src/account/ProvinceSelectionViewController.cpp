#include "account/ProvinceSelectionViewController.h"

#include "account/CitySelectionTableViewController.h"
#include "account/ProfileEditOutcome.h"
#include "flows/ProfileFieldEdit.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "store/KXDBManager.h"
#include "util/QWUtils.h"

ProvinceSelectionViewController::ProvinceSelectionViewController(QWidget *parent)
    : RegionTableViewController(parent)
{
    setObjectName(QStringLiteral("provinceSelection"));
}

QList<RegionGroup<ProvinceDBModel>>
ProvinceSelectionViewController::recreateProvinceArray(const QList<ProvinceDBModel> &provinces)
{
    return groupRegionsByLetter(provinces, [](const ProvinceDBModel &p) { return p.provinceName; });
}

const QList<RegionGroup<ProvinceDBModel>> &ProvinceSelectionViewController::regionArray()
{
    if (!m_regionsRead) {
        m_regions = recreateProvinceArray(KXDBManager::getProvinceArray());
        m_regionsRead = true;
    }
    return m_regions;
}

void ProvinceSelectionViewController::setRegionArray(const QList<RegionGroup<ProvinceDBModel>> &regions)
{
    m_regions = regions;
    m_regionsRead = true;
}

int ProvinceSelectionViewController::regionGroupCount()
{
    return regionArray().size();
}

QString ProvinceSelectionViewController::regionLetter(int group)
{
    return regionArray().value(group).letter;
}

int ProvinceSelectionViewController::regionRowCount(int group)
{
    return regionArray().value(group).rows.size();
}

QString ProvinceSelectionViewController::regionName(const IndexPath &indexPath)
{
    return regionArray().value(indexPath.section).rows.value(indexPath.row).provinceName;
}

void ProvinceSelectionViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const ProvinceDBModel province = regionArray().value(indexPath.section).rows.value(indexPath.row);
    QPointer<ProvinceSelectionViewController> self(this);
    // The province is saved with the user at once (not only with a later city):
    // the server has it, so the phone keeps it too, also when no city follows.
    ProfileFieldEdit::run(
        QStringLiteral("province_id"), province.provinceID,
        [province](UserInfoModel &user) { user.province_id = province.provinceID; },
        [self, province](const ProfileFieldEdit::Result &result) {
            if (!profileEditTaken(result))
                return;
            NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
            const QList<CityDBModel> cities = KXDBManager::getCityArrayWithProvinceID(province.provinceID);
            NavigationController *nav = self ? self->navigationController() : nullptr;
            if (!nav || nav->topViewController() != self)
                return;
            if (!cities.isEmpty()) {
                auto *cityList = new CitySelectionTableViewController;
                cityList->setCityArray(cities);
                nav->pushViewController(cityList, true);
            } else {
                nav->popToIndex(1, true);
            }
        });
}
