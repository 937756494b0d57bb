#pragma once

#include "account/RegionTableViewController.h"
#include "store/CityDBModel.h"

// The cities of one province, in sections by the first letter of their pinyin. A tap
// sends "city_id" to the customer/detection server; once accepted, the current user
// takes the city and its province (saved), the stack returns to its second screen
// (the settings list) and "kUserInfoUpdateNotification" goes out (no object). A
// failure shows its text and changes nothing.
class CitySelectionTableViewController : public RegionTableViewController
{
    Q_OBJECT
public:
    explicit CitySelectionTableViewController(QWidget *parent = nullptr);

    const QList<RegionGroup<CityDBModel>> &cityArray() const { return m_cities; }
    // Takes the plain list of cities and keeps it grouped.
    void setCityArray(const QList<CityDBModel> &cities);

    qint64 provinceID() const { return m_provinceID; }
    void setProvinceID(qint64 provinceID) { m_provinceID = provinceID; }

    static QList<RegionGroup<CityDBModel>> recreateProvinceArray(const QList<CityDBModel> &cities);
    CityDBModel getCurrentModelWithIndexPath(const IndexPath &indexPath) const;

    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    int regionGroupCount() override;
    QString regionLetter(int group) override;
    int regionRowCount(int group) override;
    QString regionName(const IndexPath &indexPath) override;

private:
    QList<RegionGroup<CityDBModel>> m_cities;
    qint64 m_provinceID = 0;
};
