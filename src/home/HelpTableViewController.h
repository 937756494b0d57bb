#pragma once

#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QStringList>

class TableView;

// The help list: ten fixed questions in one section, no answers. A tap only
// removes the selection. No screen opens it; it is reached through its scene.
class HelpTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit HelpTableViewController(QWidget *parent = nullptr);

    // The questions, made on first access.
    QStringList &questionArray();
    void setQuestionArray(const QStringList &questions);

    TableView *tableView() const { return m_tableView; }

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;

private:
    TableView *m_tableView = nullptr;
    QStringList m_questions;
    bool m_questionsMade = false;
};
