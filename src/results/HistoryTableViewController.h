#pragma once

#include "model/DetectResultModel.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QPointer>

class QLabel;
class TableView;

// The detection history ("Others" / "HistoryTableViewController"): the rows of the
// process-wide DetectionHistory list, newest first, each with its score ring, date
// and degree. Scrolling past the last row loads the next ten older detections into
// the same list; swiping a row and its "删除", "删除" in its menu, or Delete and the
// answer to its question delete the detection here (not on the server; the
// synchronisation does not bring it back, KXDBManager); a row opens the detail
// screen of its detection (without upload).
//
// Each new history screen runs the history synchronisation once (HistorySync) and
// reloads when it is done; the synchronisation finishes also when the screen has
// closed meanwhile. The table also reloads when stored detections change elsewhere.
// When the stored detections cannot be read, the empty list says so below it.
class HistoryTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    static QString storyboardID() { return QStringLiteral("HistoryTableViewController"); }
    static constexpr int kPageSize = 10;

    explicit HistoryTableViewController(QWidget *parent = nullptr);

    // DetectionHistory's list itself.
    QList<DetectResultModelPtr> &historyItems();
    TableView *tableView() const { return m_tableView; }

    void fetchHistoryItemsFromServer();
    // The load-more footer's callback: the next page of older detections.
    void loadMore();

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    bool canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void commitDeleteForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    // The Delete key's question names the row's day and score.
    QString deleteQuestionForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView *tableView,
                                                              const IndexPath &indexPath) override;

signals:
    // The screen's synchronisation has ended and the table shows the restored list.
    void synchronised();

protected:
    void viewDidLoad() override;

private:
    void reloadTable();

    TableView *m_tableView = nullptr;
    QPointer<QLabel> m_emptyLabel; // the footer while there are no rows: none, or unreadable
};
