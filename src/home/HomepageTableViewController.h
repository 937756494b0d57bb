#pragma once

#include "home/BottomView.h"
#include "home/DetectTableViewCell.h"
#include "home/NewsTableViewCell.h"
#include "model/BriefInformationModel.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
class TableView;

// The second home page layout ("Main", "HomepageTableViewController"; no screen
// opens it): the top banner, a shortcut row (latest result, history, information),
// a shortcut row for the three pages of the information pager, the bottom banner,
// then the heading "热门资讯" and the hot news of the account/content server.
//
// It shows the cached banner addresses at once and asks for the current ones; it
// asks for the hot news and appends every reply to its list. The left bar button
// slides the call-us overlay (BottomView, in the window above the tab bar) up over
// the screen; the right one selects the scan tab (index 2). It has no profile fetch
// and no result rows: a signed-in user with gender or birthday missing is told once
// per run that the profile is incomplete. A lost network is announced for 2 s; a
// regained one asks for news while there are none.
class HomepageTableViewController : public ViewController,
                                    public TableViewDataSource,
                                    public TableViewDelegate,
                                    public DetectCellDelegate,
                                    public NewsCellDelegate,
                                    public BottomViewDelegate
{
    Q_OBJECT
public:
    // Row heights, by row of section 0, and of the heading and news rows.
    static constexpr int kTopBannerHeight = 200;
    static constexpr int kDetectHeight = 146;
    static constexpr int kNewsAreasHeight = 97;
    static constexpr int kBottomBannerHeight = 65;
    static constexpr int kNewsTitleHeight = 42;
    static constexpr int kNewsRowHeight = 79;
    // How long the overlay takes to slide, in milliseconds.
    static constexpr int kSlideDuration = 500;

    explicit HomepageTableViewController(QWidget *parent = nullptr);
    ~HomepageTableViewController() override;

    // Made on first access from the banner caches (empty when a cache is empty).
    QStringList &topBannerArray();
    void setTopBannerArray(const QStringList &addresses);
    QStringList &bottomBannerArray();
    void setBottomBannerArray(const QStringList &addresses);
    QList<BriefInformationModel> &newsDataArray() { return m_newsDataArray; }
    void setNewsDataArray(const QList<BriefInformationModel> &news) { m_newsDataArray = news; }
    BottomView *bottomView() const { return m_bottomView; }
    void setBottomView(BottomView *view);

    TableView *tableView() const { return m_tableView; }
    QAbstractButton *leftBarButton();
    QAbstractButton *rightBarButton();

    // The profile check (no request): the alert once per run for a signed-in user
    // whose gender or birthday is missing.
    void getUserInformation();
    // The history synchronisation for the current user, without a reload. No screen
    // calls it.
    void fetchHistoryItemsFromServer();
    void getBannerImage();
    void getNewsData();

    void leftBarButtonItemClicked();
    void rightBarButtonItemClicked();
    // True from the left button until a tap on the dimmed background.
    bool isBottomViewShown() const { return m_bottomViewShown; }

    // Whether this page's profile alert was shown in this run (never reset while the
    // application runs; not the home page's flag).
    static bool profileAlertShown();
    static void resetProfileAlertForTesting();

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

    void detectTableViewCellDidClickedAtIndex(DetectTableViewCell *cell, qint64 index) override;
    void newsTableViewCellDidClickedAtIndex(NewsTableViewCell *cell, qint64 index) override;
    void bottomViewClickedOnCancelButton(BottomView *view) override;
    void bottomViewClickedOnCallButton(BottomView *view) override;

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setBottomView();
    void handleNetworkChange(const Notification &notification);
    void reloadData();
    // The overlay's frame: the window's bounds, or moved down by its height.
    QRect bottomViewFrame(bool shown) const;
    void slideBottomView(bool up);
    void pushScreen(ViewController *screen);

    TableView *m_tableView = nullptr;
    QStringList m_topBannerArray;
    bool m_topBannerArrayMade = false;
    QStringList m_bottomBannerArray;
    bool m_bottomBannerArrayMade = false;
    QList<BriefInformationModel> m_newsDataArray;
    QPointer<BottomView> m_bottomView;
    QPointer<QWidget> m_bottomViewHost;
    bool m_bottomViewShown = false;
};
