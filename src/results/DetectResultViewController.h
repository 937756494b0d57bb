#pragma once

#include "model/DetectResultModel.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

class TableView;

// The result summary ("Main" / "DetectResultViewController"): the current user's
// newest stored detection in three rows of 120 points (advice, score ring, next
// check; ResultRows). The score ring and the next check open the detail screen of
// that detection; nothing opens without one. The newest detection is read at load,
// on "kNewDetectResultNotification", and whenever the stored detections or the
// current user change (StoreEvents).
//
// While it loads, the navigation bar is made transparent (no background picture, no
// line under it, translucent); leaving the screen makes it non-translucent again.
class DetectResultViewController : public ViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    static QString storyboardID() { return QStringLiteral("DetectResultViewController"); }
    static constexpr int kRowHeight = 120;

    explicit DetectResultViewController(QWidget *parent = nullptr);
    ~DetectResultViewController() override;

    TableView *tableView() const { return m_tableView; }
    DetectResultModelPtr latestResult() const { return m_latestResult; }

    void loadLatestResult();

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    int bandHeight() const;
    void updateBand();

    TableView *m_tableView = nullptr;
    DetectResultModelPtr m_latestResult;
};
