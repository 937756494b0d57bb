#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <QVariant>

class QAbstractButton;
class TableView;

// The disease history (scene "DiseaseRecordsTableViewController" of "Others"): a
// static form of past illnesses, each with a switch, a line for others and "确定".
// Its code only spaces the sections and closes the screen on "确定": nothing in the
// form is read, stored or sent.
class DiseaseRecordsTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit DiseaseRecordsTableViewController(QWidget *parent = nullptr);

    // No screen sets or reads it.
    QList<QVariant> items;

    TableView *tableView() const { return m_tableView; }
    QAbstractButton *confirmButton() const { return m_confirmButton; }

    // The confirm control's action: back to the previous screen.
    void confirmButtonTouched();

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForHeaderInSection(TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TableView *m_tableView = nullptr;
    QAbstractButton *m_confirmButton = nullptr;
};
