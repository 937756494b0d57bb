#pragma once

#include "platform/ui/IndexPath.h"

#include <QString>
#include <QStringList>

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
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return QString();
    }

    // Letters of a section index at the right edge (empty: no index), and the
    // section a letter leads to (by default the section at the letter's position).
    virtual QStringList sectionIndexTitlesForTableView(TableView *tableView)
    {
        Q_UNUSED(tableView)
        return {};
    }
    virtual int sectionForSectionIndexTitle(TableView *tableView, const QString &title, int index)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(title)
        return index;
    }

    // Rows that can be deleted with the row's delete button.
    virtual bool canEditRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return false;
    }
    // The delete button of a row was pressed: remove the item, then call
    // TableView::deleteRowsAtIndexPaths().
    virtual void commitDeleteForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
    }
};
