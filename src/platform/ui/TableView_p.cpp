#include "platform/ui/TableView_p.h"

#include "platform/SystemColors.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/TableView.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

TableContentWidget::TableContentWidget(TableView *table)
    : QWidget(nullptr)
    , m_table(table)
{ }

void TableContentWidget::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    m_table->paintContent(p, event->rect());
}

void TableContentWidget::mousePressEvent(QMouseEvent *event)
{
    m_table->hideDeleteConfirmation();
    QWidget::mousePressEvent(event);
}

void TableContentWidget::contextMenuEvent(QContextMenuEvent *event)
{
    const IndexPath row = m_table->indexPathForRowAtPoint(event->pos());
    if (row.isValid() && m_table->showRowMenu(row, event->globalPos()))
        event->accept();
    else
        event->ignore();
}

TableRowFocusRing::TableRowFocusRing(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("rowFocusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void TableRowFocusRing::paintEvent(QPaintEvent *)
{
    // Inside the row, clear of its separator, with soft corners.
    constexpr qreal kInset = 3.5;
    QPainterPath ring;
    ring.addRoundedRect(QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset - 1), 5, 5);
    QPainter p(this);
    FocusRing::paintRing(p, ring);
}

TableSectionIndexBar::TableSectionIndexBar(TableView *table)
    : QWidget(table)
    , m_table(table)
{
    setObjectName(QStringLiteral("sectionIndexBar"));
}

QRect TableSectionIndexBar::letterRect(int index) const
{
    const int n = m_table->m_indexTitles.size();
    if (n == 0)
        return QRect();
    const int h = std::min(16, height() / n);
    const int top = (height() - h * n) / 2;
    return QRect(0, top + index * h, width(), h);
}

void TableSectionIndexBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QFont f = font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(SystemColors::barBlue());
    for (int i = 0; i < m_table->m_indexTitles.size(); ++i)
        p.drawText(letterRect(i), Qt::AlignCenter, m_table->m_indexTitles.at(i));
}

void TableSectionIndexBar::mousePressEvent(QMouseEvent *event)
{
    pick(event->position().toPoint());
}

void TableSectionIndexBar::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        pick(event->position().toPoint());
}

void TableSectionIndexBar::pick(const QPoint &pos)
{
    for (int i = 0; i < m_table->m_indexTitles.size(); ++i)
        if (letterRect(i).contains(QPoint(width() / 2, pos.y()))) {
            m_table->selectSectionIndex(i);
            return;
        }
}

QLabel *makeTableRefreshIndicator(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignCenter);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, SystemColors::secondaryTextGray());
    l->setPalette(pal);
    l->hide();
    return l;
}
