#pragma once

#include <QPointer>
#include <QScrollArea>

class QPropertyAnimation;

// A scroll view that pages horizontally: its content is a row of pages, each as
// wide and as high as the view, and it comes to rest on a whole page only.
//
// Mouse drags (a short flick is enough to turn the page), a sideways wheel and the keys
// Left and Right, Page Up and Page Down, Home and End move it by whole pages;
// moves glide while animations are on (UIAnimations) and land at once otherwise.
// An upright wheel turns no page: it goes on to the widgets around the view.
// The owner places its pages in contentView() side by side, page i at x = i * width,
// and follows the scroll position through contentOffsetChanged (every movement,
// also each step of a glide), e.g. to light a page indicator.
class PagingScrollView : public QScrollArea
{
    Q_OBJECT
public:
    explicit PagingScrollView(QWidget *parent = nullptr);

    // The widget that holds the pages; it is pageCount() pages wide.
    QWidget *contentView() const;

    int pageCount() const { return m_pageCount; }
    void setPageCount(int count);

    // The width of one page: the view's width.
    int pageWidth() const;

    int contentOffsetX() const;
    // Moves the content at once, to any position (for dragging and for tests).
    void setContentOffsetX(int x);

    // The page nearest to the scroll position (a half page goes to the next).
    int currentPage() const;
    // The page a glide in progress ends on, else currentPage().
    int targetPage() const;
    // Goes to a page, clamped to the pages there are.
    void scrollToPage(int page, bool animated);

signals:
    void contentOffsetChanged(int x);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutContent(int page);
    void stopGliding();

    int m_pageCount = 1;
    int m_targetPage = 0;
    QPointer<QPropertyAnimation> m_glide;
    bool m_dragging = false;
    int m_dragStartX = 0;
    int m_dragStartOffset = 0;
    int m_wheelAccumulated = 0;
};
