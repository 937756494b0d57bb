#pragma once

#include "account/RegionTableViewController.h"
#include "store/ProvinceDBModel.h"

// The province list: every province of the detection database, in sections by the
// first letter of its pinyin. A tap sends "province_id" to the customer/detection
// server; once accepted, the current user's province changes, "kUserInfoUpdateNotification"
// goes out (no object) and the province's cities open, or, for a province without
// cities, the stack returns to its second screen (the settings list). A failure shows
// its text and changes nothing.
class ProvinceSelectionViewController : public RegionTableViewController
{
    Q_OBJECT
public:
    explicit ProvinceSelectionViewController(QWidget *parent = nullptr);

    // The grouped provinces, read from the database on first use and kept.
    const QList<RegionGroup<ProvinceDBModel>> &regionArray();
    void setRegionArray(const QList<RegionGroup<ProvinceDBModel>> &regions);

    static QList<RegionGroup<ProvinceDBModel>> recreateProvinceArray(const QList<ProvinceDBModel> &provinces);

    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    int regionGroupCount() override;
    QString regionLetter(int group) override;
    int regionRowCount(int group) override;
    QString regionName(const IndexPath &indexPath) override;

private:
    QList<RegionGroup<ProvinceDBModel>> m_regions;
    bool m_regionsRead = false;
};
