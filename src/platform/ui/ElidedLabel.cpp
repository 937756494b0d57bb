#include "platform/ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

ElidedLabel::ElidedLabel(QWidget *parent)
    : PlainTextLabel(parent)
{ }

QString ElidedLabel::shownText() const
{
    if (wordWrap())
        return text();
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * std::max(0, margin()));
}

void ElidedLabel::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(), isEnabled(),
                          shown, foregroundRole());
}
