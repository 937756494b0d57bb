#pragma once

#include "platform/IndexPath.h"

#include <QString>

class TableView;
class TableViewCell;

// What a table shows: sections, rows and a cell per row. Screens implement it.
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSectionsInTableView(TableView *tableView)
    {
        Q_UNUSED(tableView)
        return 1;
    }
    virtual int numberOfRowsInSection(TableView *tableView, int section) = 0;
    // The cell of a row, usually from TableView::dequeueReusableCell(); the table takes it.
    virtual TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) = 0;

    // A plain header text for a section; an absent text means none.
    virtual QString titleForHeaderInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView) Q_UNUSED(section)
        return QString();
    }

    // Rows that can be deleted with the row's delete button.
    virtual bool canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView) Q_UNUSED(indexPath)
        return false;
    }
    // The delete button of a row was pressed: remove the item, then call
    // TableView::deleteRowsAtIndexPaths().
    virtual void commitDeleteForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView) Q_UNUSED(indexPath)
    }
};
