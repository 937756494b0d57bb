#pragma once

#include "model/BriefInformationModel.h"
#include "model/DetectResultModel.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BannerView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QStringList>

class TableView;
class UserInfoModel;

// The home page (tab 0, "首页"): the banner, then, while a user is signed in, the
// advice, score-ring and next-check rows of the user's newest stored detection,
// then up to five hot-news articles.
//
// When it loads it refreshes the signed-in user's profile and then copies the user's
// newer server detections into the local history; it reads the newest stored
// detection; it shows the cached hot news and banner at once and asks the servers
// for newer ones. Afterwards it follows the network (a lost network is announced for
// 2 s, a regained one reloads news when it has none), each completed sign-in (a
// profile refresh) and each newly stored detection, and it reloads whenever the
// current user or their stored detections change.
class MainPageTableViewController : public ViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate,
                                    public BannerViewDelegate,
                                    public AlertViewDelegate
{
    Q_OBJECT
public:
    explicit MainPageTableViewController(QWidget *parent = nullptr);
    ~MainPageTableViewController() override;

    UserInfoModel *userInfo() const;
    const QList<BriefInformationModel> &newsDataArray() const { return m_newsDataArray; }
    void setNewsDataArray(const QList<BriefInformationModel> &news) { m_newsDataArray = news; }
    DetectResultModelPtr lastResult() const { return m_lastResult; }
    // True when the stored detections could not be read at the last look (the page
    // then says so instead of that there are none).
    bool recordsUnreadable() const { return m_recordsUnreadable; }
    void setLastResult(const DetectResultModelPtr &result) { m_lastResult = result; }
    // The banner addresses, made on first access from the banner cache.
    QStringList &bannerImageArray();
    void setBannerImageArray(const QStringList &addresses);

    TableView *tableView() const { return m_tableView; }

    void loadBannerImage();
    void loadLatestResult();
    void getUserInformation();
    void loadNewsData();
    void showDetailInformationWithID(int row);
    void fetchHistoryItemsFromServer();

    // Whether the incomplete-profile alert was shown in this run (shared by every
    // home page; never reset while the application runs).
    static bool profileAlertShown();
    static void resetProfileAlertForTesting();

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void alertViewClickedButtonAtIndex(AlertView *alertView, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    void handleNetworkChange(const Notification &notification);
    // The incomplete-profile alert, once per run, while the page is on screen.
    void showProfileAlert();
    void reloadData();

    TableView *m_tableView = nullptr;
    QList<BriefInformationModel> m_newsDataArray;
    DetectResultModelPtr m_lastResult;
    // The last read found no result because the stored detections could not be read.
    bool m_recordsUnreadable = false;
    QStringList m_bannerImageArray;
    bool m_bannerImageArrayMade = false;
    // A profile answer without a profile came while the page was out of sight, for
    // the account still signed in (a change of account drops it).
    bool m_profileAlertPending = false;
};
