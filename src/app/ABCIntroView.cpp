#include "app/ABCIntroView.h"

#include "app/ABCIntroViewDelegate.h"
#include "platform/BundleImage.h"
#include "platform/UIAnimations.h"
#include "platform/ui/PageControl.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
    QWidget *content = scrollView()->widget();
    Q_UNUSED(content)
    viewOne();
    viewTwo();
    viewThree();
    doneButton();
    pageControl()->raise();
    layoutPages();
}

QScrollArea *ABCIntroView::scrollView()
{
    if (!m_scrollView) {
        m_scrollView = new QScrollArea(this);
        m_scrollView->setObjectName(QStringLiteral("introScrollView"));
        m_scrollView->setFrameShape(QFrame::NoFrame);
        m_scrollView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scrollView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scrollView->setWidgetResizable(false);
        m_content = new QWidget;
        m_scrollView->setWidget(m_content);
        m_scrollView->setGeometry(rect());
        m_content->resize(kPageCount * width(), height());
        m_scrollView->viewport()->installEventFilter(this);
        m_content->installEventFilter(this);
        connect(m_scrollView->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                &ABCIntroView::scrollViewDidScroll);
        setContentOffsetX(0);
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
    const int page = pageControl()->currentPage();
    scrollView()->setGeometry(rect());
    m_content->resize(kPageCount * w, h);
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
    setContentOffsetX(page * w);
}

void ABCIntroView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPages();
}

int ABCIntroView::contentOffsetX()
{
    return scrollView()->horizontalScrollBar()->value();
}

void ABCIntroView::setContentOffsetX(int x)
{
    QScrollBar *bar = scrollView()->horizontalScrollBar();
    bar->setValue(x);
    scrollViewDidScroll();
}

void ABCIntroView::scrollViewDidScroll()
{
    const float width = float(this->width());
    if (width <= 0)
        return;
    const float pages = float(contentOffsetX()) / width;
    pageControl()->setCurrentPage(int(std::lround(pages)));
}

void ABCIntroView::scrollToPage(int page, bool animated)
{
    page = std::clamp(page, 0, kPageCount - 1);
    const int target = page * width();
    QScrollBar *bar = scrollView()->horizontalScrollBar();
    if (!animated || !UIAnimations::enabled()) {
        setContentOffsetX(target);
        return;
    }
    auto *a = new QPropertyAnimation(bar, "value", this);
    a->setDuration(UIAnimations::duration(300));
    a->setStartValue(bar->value());
    a->setEndValue(target);
    a->setEasingCurve(QEasingCurve::OutCubic);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

bool ABCIntroView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_scrollView->viewport() && watched != m_content)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        m_dragging = true;
        m_dragStartX = int(e->globalPosition().x());
        m_dragStartOffset = contentOffsetX();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *e = static_cast<QMouseEvent *>(event);
            setContentOffsetX(m_dragStartOffset - (int(e->globalPosition().x()) - m_dragStartX));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            const int moved = contentOffsetX() - m_dragStartOffset;
            const int startPage = m_dragStartOffset / std::max(1, width());
            // A short flick is enough to turn the page.
            int page = startPage;
            if (moved > width() / 6)
                page = startPage + 1;
            else if (moved < -width() / 6)
                page = startPage - 1;
            scrollToPage(page, true);
            return true;
        }
        break;
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        const int delta = e->angleDelta().x() != 0 ? e->angleDelta().x() : e->angleDelta().y();
        m_wheelAccumulated += delta;
        if (std::abs(m_wheelAccumulated) >= 120) {
            const int page = pageControl()->currentPage() + (m_wheelAccumulated < 0 ? 1 : -1);
            m_wheelAccumulated = 0;
            scrollToPage(page, true);
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void ABCIntroView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Right)
        scrollToPage(pageControl()->currentPage() + 1, true);
    else if (event->key() == Qt::Key_Left)
        scrollToPage(pageControl()->currentPage() - 1, true);
    else
        QWidget::keyPressEvent(event);
}
