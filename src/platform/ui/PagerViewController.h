#pragma once

#include "platform/ui/ViewController.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class PagingScrollView;
class QAbstractButton;

// The bar of page titles at the top of a paged screen: one button per page, the
// current title in the bar blue with a line under it that slides with the pages.
class PagerTitleBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit PagerTitleBar(QWidget *parent = nullptr);

    void setTitles(const QStringList &titles);
    QStringList titles() const { return m_titles; }
    QAbstractButton *titleButton(int index) const { return m_buttons.value(index); }
    // The scroll position in pages (the line under the titles follows it).
    void setPosition(qreal pages);
    int selectedIndex() const;

signals:
    void titleTapped(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutButtons();

    QStringList m_titles;
    QList<QAbstractButton *> m_buttons;
    qreal m_position = 0;
};

// A screen of pages side by side with a bar of their titles above them. When its
// view loads it asks for the titles (titlesForPages) and builds the bar and an empty
// page row; each page's view is asked for (viewForPageAtIndex) the first time the page
// is shown or moved to, and the screen takes it. A tap on a title, a drag, a sideways wheel
// and the arrow keys change the page, and so does moveToPage(); an upright wheel
// scrolls the page under the pointer and never changes the page.
//
// Each time a page becomes the current page, the first page shown included, the
// screen calls pageDidBecomeCurrent. Moving to the page that is current already
// reports nothing.
class PagerViewController : public ViewController
{
    Q_OBJECT
public:
    explicit PagerViewController(QWidget *parent = nullptr);

    int numberOfPages() const { return int(m_titles.size()); }
    int currentPageIndex() const { return m_current; }
    // The page's view when it has been made, else null.
    QWidget *pageViewAtIndex(int index) const;
    // Goes to a page (clamped to the pages there are); loads the view first.
    void moveToPage(int index, bool animated);

    PagerTitleBar *titleBar() const { return m_titleBar; }
    PagingScrollView *pagingView() const { return m_paging; }

signals:
    void currentPageChanged(int index);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

    // The titles of the pages; their number is the number of pages.
    virtual QStringList titlesForPages() { return {}; }
    // The view of a page, or null for none.
    virtual QWidget *viewForPageAtIndex(int index)
    {
        Q_UNUSED(index)
        return nullptr;
    }
    virtual void pageDidBecomeCurrent(int index, QWidget *view)
    {
        Q_UNUSED(index)
        Q_UNUSED(view)
    }

private:
    void ensurePage(int index);
    void layoutPages();
    void offsetChanged(int x);
    void settled();
    void report(int index);

    QStringList m_titles;
    PagerTitleBar *m_titleBar = nullptr;
    PagingScrollView *m_paging = nullptr;
    QList<QPointer<QWidget>> m_pages;
    QList<bool> m_asked;
    int m_current = 0;
    int m_reported = -1;
    QTimer m_settle;
};
