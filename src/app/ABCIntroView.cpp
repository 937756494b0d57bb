#include "app/ABCIntroView.h"

#include "app/ABCIntroViewDelegate.h"
#include "platform/BundleImage.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/PagingScrollView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <cmath>

namespace {
constexpr int kPageCount = 3;

// A picture that fills its view, whatever the view's size.
class FillImageLabel : public QLabel
{
public:
    FillImageLabel(const QString &name, QWidget *parent)
        : QLabel(parent)
        , m_name(name)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setScaledContents(true);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        if (width() > 0 && height() > 0)
            setPixmap(BundleImage::pixmap(m_name, size(), devicePixelRatioF()));
    }

private:
    QString m_name;
};
} // namespace

ABCIntroView::ABCIntroView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    setFocusPolicy(Qt::StrongFocus);
    scrollView();
    viewOne();
    viewTwo();
    viewThree();
    doneButton();
    pageControl()->raise();
    layoutPages();
}

PagingScrollView *ABCIntroView::scrollView()
{
    if (!m_scrollView) {
        m_scrollView = new PagingScrollView(this);
        m_scrollView->setObjectName(QStringLiteral("introScrollView"));
        m_scrollView->setGeometry(rect());
        m_scrollView->setPageCount(kPageCount);
        connect(m_scrollView, &PagingScrollView::contentOffsetChanged, this, &ABCIntroView::scrollViewDidScroll);
        // Keys given to the intro page its pictures.
        setFocusProxy(m_scrollView);
        m_scrollView->scrollToPage(0, true);
    }
    return m_scrollView;
}

PageControl *ABCIntroView::pageControl()
{
    if (!m_pageControl) {
        m_pageControl = new PageControl(this);
        m_pageControl->setObjectName(QStringLiteral("introPageControl"));
        m_pageControl->setNumberOfPages(kPageCount);
        m_pageControl->setGeometry(0, height() - 20, width(), 10);
    }
    return m_pageControl;
}

QAbstractButton *ABCIntroView::doneButton()
{
    if (!m_doneButton) {
        auto *b = new QPushButton(scrollView()->widget());
        b->setObjectName(QStringLiteral("introDoneButton"));
        const QSize size = BundleImage::sizeOf(QStringLiteral("go"));
        b->setIcon(BundleImage::icon(QStringLiteral("go")));
        b->setIconSize(size);
        b->setFixedSize(size.isValid() ? size : QSize(120, 40));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        // The picture is a pill: so is its focus ring.
        b->setProperty("focusRingRadius", b->height() / 2.0);
        // Return and Enter press it while it has the focus (on page 3).
        b->setAutoDefault(true);
        b->installEventFilter(this);
        connect(b, &QPushButton::clicked, this, [this] {
            if (m_delegate)
                m_delegate->onDoneButtonPressed();
        });
        m_doneButton = b;
    }
    return m_doneButton;
}

QWidget *ABCIntroView::makePage(const QString &imageName, QWidget *previous)
{
    auto *page = new QWidget(scrollView()->widget());
    page->setObjectName(imageName);
    const int x = previous ? previous->geometry().right() + 1 : 0;
    page->setGeometry(x, 0, width(), height());
    auto *image = new FillImageLabel(imageName, page);
    image->setGeometry(page->rect());
    return page;
}

QWidget *ABCIntroView::viewOne()
{
    if (!m_viewOne)
        m_viewOne = makePage(QStringLiteral("intro01"), nullptr);
    return m_viewOne;
}

QWidget *ABCIntroView::viewTwo()
{
    if (!m_viewTwo)
        m_viewTwo = makePage(QStringLiteral("intro02"), viewOne());
    return m_viewTwo;
}

QWidget *ABCIntroView::viewThree()
{
    if (!m_viewThree)
        m_viewThree = makePage(QStringLiteral("intro03"), viewTwo());
    return m_viewThree;
}

QWidget *ABCIntroView::viewFour()
{
    if (!m_viewFour)
        m_viewFour = makePage(QStringLiteral("personal"), viewThree());
    return m_viewFour;
}

QWidget *ABCIntroView::viewFive()
{
    if (!m_viewFive)
        m_viewFive = makePage(QStringLiteral("feedback"), viewFour());
    return m_viewFive;
}

void ABCIntroView::layoutPages()
{
    const int w = width();
    const int h = height();
    scrollView()->setGeometry(rect()); // keeps its page
    QWidget *previous = nullptr;
    for (QWidget *v : {m_viewOne, m_viewTwo, m_viewThree, m_viewFour, m_viewFive}) {
        if (!v)
            continue;
        v->setGeometry(previous ? previous->geometry().right() + 1 : 0, 0, w, h);
        for (QWidget *child : v->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            child->setGeometry(v->rect());
        previous = v;
    }
    const QSize b = doneButton()->size();
    const QRect three = viewThree()->geometry();
    doneButton()->move(three.x() + (three.width() - b.width()) / 2, three.height() - 70);
    doneButton()->raise();
    pageControl()->setGeometry(0, h - 20, w, 10);
    scrollViewDidScroll();
}

void ABCIntroView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

int ABCIntroView::contentOffsetX()
{
    return scrollView()->contentOffsetX();
}

void ABCIntroView::setContentOffsetX(int x)
{
    scrollView()->setContentOffsetX(x);
    scrollViewDidScroll();
}

void ABCIntroView::scrollViewDidScroll()
{
    // The page whose share of the offset is nearest, in single precision, a half
    // going to the next page.
    const float width = float(this->width());
    if (width <= 0)
        return;
    const float pages = float(contentOffsetX()) / width;
    pageControl()->setCurrentPage(int(std::lround(pages)));

    // On page 3 the keys go to the Done button (its ring shows it); elsewhere back
    // to the pages.
    QWidget *focus = window()->focusWidget();
    const bool introHasFocus = !focus || isAncestorOf(focus);
    const bool onLastPage = contentOffsetX() == (kPageCount - 1) * this->width();
    if (onLastPage && introHasFocus && !doneButton()->hasFocus())
        doneButton()->setFocus(Qt::OtherFocusReason);
    else if (!onLastPage && doneButton()->hasFocus())
        scrollView()->setFocus(Qt::OtherFocusReason);
}

bool ABCIntroView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_doneButton && event->type() == QEvent::KeyPress) {
        // The paging keys still page while the button has the focus.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            QCoreApplication::sendEvent(scrollView(), event);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ABCIntroView::scrollToPage(int page, bool animated)
{
    scrollView()->scrollToPage(page, animated);
}
