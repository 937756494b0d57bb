#include "account/CitySelectionTableViewController.h"

#include "account/ProfileEditOutcome.h"
#include "flows/ProfileFieldEdit.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "util/QWUtils.h"

CitySelectionTableViewController::CitySelectionTableViewController(QWidget *parent)
    : RegionTableViewController(parent)
{
    setObjectName(QStringLiteral("citySelection"));
}

QList<RegionGroup<CityDBModel>>
CitySelectionTableViewController::recreateProvinceArray(const QList<CityDBModel> &cities)
{
    return groupRegionsByLetter(cities, [](const CityDBModel &c) { return c.cityName; });
}

void CitySelectionTableViewController::setCityArray(const QList<CityDBModel> &cities)
{
    m_cities = recreateProvinceArray(cities);
    if (isViewLoaded())
        tableView()->reloadData();
}

CityDBModel CitySelectionTableViewController::getCurrentModelWithIndexPath(const IndexPath &indexPath) const
{
    return m_cities.value(indexPath.section).rows.value(indexPath.row);
}

int CitySelectionTableViewController::regionGroupCount()
{
    return m_cities.size();
}

QString CitySelectionTableViewController::regionLetter(int group)
{
    return m_cities.value(group).letter;
}

int CitySelectionTableViewController::regionRowCount(int group)
{
    return m_cities.value(group).rows.size();
}

QString CitySelectionTableViewController::regionName(const IndexPath &indexPath)
{
    return getCurrentModelWithIndexPath(indexPath).cityName;
}

void CitySelectionTableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const CityDBModel city = getCurrentModelWithIndexPath(indexPath);
    QPointer<CitySelectionTableViewController> self(this);
    ProfileFieldEdit::run(
        QStringLiteral("city_id"), city.cityID,
        [city](UserInfoModel &user) {
            user.province_id = city.provinceID;
            user.city_id = city.cityID;
        },
        [self](const ProfileFieldEdit::Result &result) {
            if (!profileEditTaken(result))
                return;
            NavigationController *nav = self ? self->navigationController() : nullptr;
            if (nav && nav->topViewController() == self)
                nav->popToIndex(1, true);
            NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification);
        });
}
