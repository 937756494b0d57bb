#pragma once

#include <QPointer>
#include <QWidget>

class ABCIntroViewDelegate;
class PageControl;
class PagingScrollView;
class QAbstractButton;

// Three full-size picture pages side by side that the user pages through
// horizontally (mouse, sideways wheel or keys, see PagingScrollView), a page indicator above
// them and the Done button on page 3. Every subview is built on first access by its
// getter and kept. Once page 3 is reached the Done button takes the keyboard focus,
// so Return presses it; the paging keys still page.
class ABCIntroView : public QWidget
{
    Q_OBJECT
public:
    explicit ABCIntroView(const QRect &frame, QWidget *parent = nullptr);

    ABCIntroViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(ABCIntroViewDelegate *delegate) { m_delegate = delegate; }

    PagingScrollView *scrollView();
    PageControl *pageControl();
    QAbstractButton *doneButton();
    QWidget *viewOne();
    QWidget *viewTwo();
    QWidget *viewThree();
    QWidget *viewFour();
    QWidget *viewFive();

    // Sets the page indicator from the scroll position.
    void scrollViewDidScroll();

    // Moves to a page (0-based); animated moves glide there.
    void scrollToPage(int page, bool animated);
    int contentOffsetX();
    void setContentOffsetX(int x);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *makePage(const QString &imageName, QWidget *previous);
    void layoutPages();

    ABCIntroViewDelegate *m_delegate = nullptr;
    PagingScrollView *m_scrollView = nullptr;
    PageControl *m_pageControl = nullptr;
    QAbstractButton *m_doneButton = nullptr;
    QWidget *m_viewOne = nullptr;
    QWidget *m_viewTwo = nullptr;
    QWidget *m_viewThree = nullptr;
    QWidget *m_viewFour = nullptr;
    QWidget *m_viewFive = nullptr;
};
