#include "platform/ui/PagingScrollView.h"

#include "platform/UIAnimations.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kGlideMs = 300;
constexpr int kWheelStep = 120; // one notch of a mouse wheel
} // namespace

PagingScrollView::PagingScrollView(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    // Its arrow keys come to it from a click or from the page with the focus; Tab
    // goes past it to the page's own controls.
    setFocusPolicy(Qt::ClickFocus);
    auto *content = new QWidget;
    setWidget(content);
    viewport()->installEventFilter(this);
    content->installEventFilter(this);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &PagingScrollView::contentOffsetChanged);
    layoutContent(0);
}

QWidget *PagingScrollView::contentView() const
{
    return widget();
}

void PagingScrollView::setPageCount(int count)
{
    m_pageCount = std::max(1, count);
    layoutContent(std::min(targetPage(), m_pageCount - 1));
}

int PagingScrollView::pageWidth() const
{
    // No frame and no scroll bars: the viewport is as wide as the view.
    return std::max(1, width());
}

int PagingScrollView::contentOffsetX() const
{
    return horizontalScrollBar()->value();
}

void PagingScrollView::setContentOffsetX(int x)
{
    stopGliding();
    horizontalScrollBar()->setValue(x);
}

int PagingScrollView::currentPage() const
{
    const int page = int(std::lround(double(contentOffsetX()) / pageWidth()));
    return std::clamp(page, 0, m_pageCount - 1);
}

int PagingScrollView::targetPage() const
{
    return m_glide ? m_targetPage : currentPage();
}

void PagingScrollView::scrollToPage(int page, bool animated)
{
    page = std::clamp(page, 0, m_pageCount - 1);
    const int target = page * pageWidth();
    stopGliding();
    QScrollBar *bar = horizontalScrollBar();
    if (!animated || !UIAnimations::enabled() || bar->value() == target) {
        bar->setValue(target);
        return;
    }
    m_targetPage = page;
    auto *glide = new QPropertyAnimation(bar, "value", this);
    glide->setDuration(UIAnimations::duration(kGlideMs));
    glide->setStartValue(bar->value());
    glide->setEndValue(target);
    glide->setEasingCurve(QEasingCurve::OutCubic);
    m_glide = glide;
    glide->start(QAbstractAnimation::DeleteWhenStopped);
}

void PagingScrollView::stopGliding()
{
    if (m_glide)
        m_glide->stop(); // deletes it
}

void PagingScrollView::layoutContent(int page)
{
    stopGliding();
    widget()->resize(m_pageCount * pageWidth(), height());
    // The scroll bar's range follows the content's new size only later; set it now
    // so that the page lands exactly.
    horizontalScrollBar()->setRange(0, (m_pageCount - 1) * pageWidth());
    horizontalScrollBar()->setValue(page * pageWidth());
}

void PagingScrollView::resizeEvent(QResizeEvent *event)
{
    // Stay on the page shown, whatever the new width.
    // A resize held back until the view was shown carries no old size.
    const int oldWidth = event->oldSize().width() > 0 ? event->oldSize().width() : pageWidth();
    const int page =
        m_glide ? m_targetPage : std::clamp(int(std::lround(double(contentOffsetX()) / oldWidth)), 0, m_pageCount - 1);
    QScrollArea::resizeEvent(event);
    layoutContent(page);
}

void PagingScrollView::keyPressEvent(QKeyEvent *event)
{
    const int last = m_pageCount - 1;
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        scrollToPage(targetPage() + 1, true);
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        scrollToPage(targetPage() - 1, true);
        break;
    case Qt::Key_Home:
        scrollToPage(0, true);
        break;
    case Qt::Key_End:
        scrollToPage(last, true);
        break;
    default:
        // Not the scroll area's line steps: those would leave it between two pages.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool PagingScrollView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != viewport() && watched != widget())
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        stopGliding();
        m_dragging = true;
        m_dragStartX = int(e->globalPosition().x());
        m_dragStartOffset = contentOffsetX();
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto *e = static_cast<QMouseEvent *>(event);
            horizontalScrollBar()->setValue(m_dragStartOffset - (int(e->globalPosition().x()) - m_dragStartX));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            m_dragging = false;
            const int moved = contentOffsetX() - m_dragStartOffset;
            const int startPage = int(std::lround(double(m_dragStartOffset) / pageWidth()));
            // A short flick is enough to turn the page.
            int page = startPage;
            if (moved > pageWidth() / 6)
                page = startPage + 1;
            else if (moved < -pageWidth() / 6)
                page = startPage - 1;
            scrollToPage(page, true);
            return true;
        }
        break;
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        // Only a sideways wheel turns pages. An upright one belongs to what scrolls
        // upright: a list on a page that is at its end passes it on to here, and a
        // list holding this view (a banner row) scrolls with it; it goes on upwards.
        if (std::abs(e->angleDelta().x()) <= std::abs(e->angleDelta().y())) {
            m_wheelAccumulated = 0;
            e->ignore();
            return true;
        }
        m_wheelAccumulated += e->angleDelta().x();
        if (std::abs(m_wheelAccumulated) >= kWheelStep) {
            const int page = targetPage() + (m_wheelAccumulated < 0 ? 1 : -1);
            m_wheelAccumulated = 0;
            scrollToPage(page, true);
        }
        return true;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}
