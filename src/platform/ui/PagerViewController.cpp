#include "platform/ui/PagerViewController.h"

#include "platform/SystemColors.h"
#include "platform/ui/PagingScrollView.h"

#include <QApplication>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kLineHeight = 2;
constexpr int kLineInset = 16;
} // namespace

PagerTitleBar::PagerTitleBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pagerTitleBar"));
    setAutoFillBackground(false);
}

void PagerTitleBar::setTitles(const QStringList &titles)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_titles = titles;
    for (int i = 0; i < titles.size(); ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("pagerTitle%1").arg(i));
        button->setText(titles.at(i));
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        // The titles fill the bar edge to edge: their focus shows inside them.
        button->setProperty("focusRingInside", true);
        connect(button, &QToolButton::clicked, this, [this, i] { emit titleTapped(i); });
        button->show();
        m_buttons.append(button);
    }
    layoutButtons();
    setPosition(m_position);
}

int PagerTitleBar::selectedIndex() const
{
    if (m_titles.isEmpty())
        return -1;
    return std::clamp(int(std::lround(m_position)), 0, int(m_titles.size()) - 1);
}

void PagerTitleBar::setPosition(qreal pages)
{
    m_position = pages;
    const int selected = selectedIndex();
    for (int i = 0; i < m_buttons.size(); ++i) {
        const QColor color = i == selected ? SystemColors::barBlue() : SystemColors::sectionTextGray();
        m_buttons[i]->setStyleSheet(
            QStringLiteral("QToolButton { border: none; background: transparent; color: %1;"
                           " font-size: 15px; %2 }")
                .arg(color.name(), i == selected ? QStringLiteral("font-weight: bold;") : QString()));
    }
    update();
}

void PagerTitleBar::layoutButtons()
{
    if (m_buttons.isEmpty())
        return;
    const qreal w = qreal(width()) / m_buttons.size();
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(int(i * w), 0, int((i + 1) * w) - int(i * w), height() - kLineHeight);
}

void PagerTitleBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutButtons();
}

void PagerTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRectF(0, height() - 0.5, width(), 0.5), SystemColors::separatorGray());
    if (m_titles.isEmpty())
        return;
    const qreal w = qreal(width()) / m_titles.size();
    const qreal at = std::clamp(m_position, qreal(0), qreal(m_titles.size() - 1));
    p.fillRect(QRectF(at * w + kLineInset, height() - kLineHeight, w - 2 * kLineInset, kLineHeight),
               SystemColors::barBlue());
}

PagerViewController::PagerViewController(QWidget *parent)
    : ViewController(parent)
{
    m_settle.setSingleShot(true);
    m_settle.setInterval(0);
    connect(&m_settle, &QTimer::timeout, this, &PagerViewController::settled);
}

void PagerViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_titles = titlesForPages();
    m_titleBar = new PagerTitleBar(this);
    m_titleBar->setTitles(m_titles);
    connect(m_titleBar, &PagerTitleBar::titleTapped, this, [this](int index) { moveToPage(index, true); });

    m_paging = new PagingScrollView(this);
    m_paging->setObjectName(QStringLiteral("pagerScrollView"));
    m_paging->setPageCount(std::max(1, numberOfPages()));
    connect(m_paging, &PagingScrollView::contentOffsetChanged, this, &PagerViewController::offsetChanged);
    m_pages = QList<QPointer<QWidget>>(numberOfPages());
    m_asked = QList<bool>(numberOfPages(), false);
    layoutPages();
    m_titleBar->show();
    m_paging->show();
}

void PagerViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // The first page shown counts as having become current.
    if (m_reported < 0 && numberOfPages() > 0) {
        ensurePage(m_current);
        report(m_current);
    }
}

QWidget *PagerViewController::pageViewAtIndex(int index) const
{
    return m_pages.value(index);
}

void PagerViewController::ensurePage(int index)
{
    if (index < 0 || index >= numberOfPages() || m_asked.at(index))
        return;
    m_asked[index] = true;
    QWidget *view = viewForPageAtIndex(index);
    if (!view)
        return;
    view->setParent(m_paging->contentView());
    m_pages[index] = view;
    layoutPages();
    view->show();
}

void PagerViewController::moveToPage(int index, bool animated)
{
    loadViewIfNeeded();
    if (numberOfPages() == 0)
        return;
    index = std::clamp(index, 0, numberOfPages() - 1);
    ensurePage(index);
    m_current = index;
    m_paging->scrollToPage(index, animated);
    report(index);
}

void PagerViewController::report(int index)
{
    if (index == m_reported)
        return;
    m_reported = index;
    m_current = index;
    // The keyboard focus in a page that went aside goes to the page in front, to its
    // first control.
    QWidget *focus = QApplication::focusWidget();
    QWidget *page = m_pages.value(index);
    if (focus && page && !page->isAncestorOf(focus) && m_paging->isAncestorOf(focus)) {
        QWidget *first = (page->focusPolicy() & Qt::TabFocus) ? page : nullptr;
        const QList<QWidget *> inside = page->findChildren<QWidget *>();
        for (auto it = inside.cbegin(); !first && it != inside.cend(); ++it)
            if (((*it)->focusPolicy() & Qt::TabFocus) && (*it)->isVisibleTo(page) && (*it)->isEnabled())
                first = *it;
        if (first)
            first->setFocus(Qt::OtherFocusReason);
        else
            page->setFocus(Qt::OtherFocusReason);
    }
    emit currentPageChanged(index);
    pageDidBecomeCurrent(index, m_pages.value(index));
}

void PagerViewController::offsetChanged(int x)
{
    const int width = std::max(1, m_paging->pageWidth());
    m_titleBar->setPosition(qreal(x) / width);
    // Show the neighbour that slides in.
    if (x % width != 0)
        ensurePage(x / width + 1);
    // The scroll position jumps about while the view is laid out; what counts is
    // where it rests once the events of the moment are handled.
    m_settle.start();
}

void PagerViewController::settled()
{
    const int width = std::max(1, m_paging->pageWidth());
    const int x = m_paging->contentOffsetX();
    m_titleBar->setPosition(qreal(x) / width);
    if (x % width != 0)
        return;
    const int index = x / width;
    // Not a page passed on the way to another.
    if (index != m_paging->targetPage())
        return;
    ensurePage(index);
    // A page moved to by hand becomes current once the pages rest on it.
    if (m_reported >= 0)
        report(index);
}

void PagerViewController::layoutPages()
{
    if (!m_titleBar)
        return;
    m_titleBar->setGeometry(0, 0, width(), PagerTitleBar::kHeight);
    m_paging->setGeometry(0, PagerTitleBar::kHeight, width(), std::max(0, height() - PagerTitleBar::kHeight));
    const int w = m_paging->pageWidth();
    const int h = m_paging->height();
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages.at(i))
            m_pages.at(i)->setGeometry(i * w, 0, w, h);
}

void PagerViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    layoutPages();
}
