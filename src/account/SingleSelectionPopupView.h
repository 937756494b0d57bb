#pragma once

#include "platform/ui/PopupView.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QPointer>
#include <QStringList>

class TableView;

class SingleSelectionDelegate
{
public:
    virtual ~SingleSelectionDelegate() = default;
    virtual void selectedItemAtIndex(qint64 index) = 0;
};

// A single choice over the whole window: a half-transparent grey veil and, centred
// on it, a non-scrolling list of item names under a title ("请选择"). Tapping an item
// closes the popup and reports its index to the delegate; a tap on the veil does
// nothing. The list is 44 points per item plus its 32-point header, with no upper
// bound. No screen creates it yet.
class SingleSelectionPopupView : public PopupView, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    // frame: normally the window's bounds; the list is 20 points narrower.
    explicit SingleSelectionPopupView(const QRect &frame);

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QStringList itemNames() const { return m_itemNames; }
    // Stores the items, fits the list's height to them and centres it again.
    void setItemNames(const QStringList &names);

    // The delegate is not owned; one that is a QObject is not called after its end.
    void setSelectDelegate(SingleSelectionDelegate *delegate);
    SingleSelectionDelegate *selectDelegate() const;

    // Shows the popup over the key window (or host's window when given).
    void show(QWidget *host = nullptr);
    // Hides the popup (it is deleted later).
    void close();

    TableView *tableView() const { return m_tableView; }

    static QList<SingleSelectionPopupView *> visiblePopups();

    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    QWidget *viewForHeaderInSection(TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    QRect boxRect() const override;
    void reportToDelegate(int) override { }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void centreTable();

    TableView *m_tableView = nullptr;
    QString m_title;
    QStringList m_itemNames;
    SingleSelectionDelegate *m_delegate = nullptr;
    QPointer<QObject> m_delegateGuard;
    bool m_delegateIsObject = false;
};
