#pragma once

#include "platform/ui/IndexPath.h"

#include <QString>

class QWidget;
class TableView;

// Heights, section header and footer views, selection and the delete button's
// title of a table. A negative height means "the table's default".
class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;

    virtual qreal heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return -1;
    }
    virtual qreal heightForHeaderInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return -1;
    }
    virtual qreal heightForFooterInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return -1;
    }
    // A new view for the header or footer of a section (the table takes it), or null.
    virtual QWidget *viewForHeaderInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return nullptr;
    }
    virtual QWidget *viewForFooterInSection(TableView *tableView, int section)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(section)
        return nullptr;
    }
    virtual void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
    }
    virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return QStringLiteral("删除");
    }
    // The question the Delete key asks before it deletes the row (the key has no
    // second step of its own, as the row's delete button has the swipe before it).
    virtual QString deleteQuestionForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
    {
        Q_UNUSED(tableView)
        Q_UNUSED(indexPath)
        return QStringLiteral("确定要删除吗？");
    }
};
