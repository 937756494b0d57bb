#include "platform/ui/ElidedLabel.h"

#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {
const QChar kEllipsis(0x2026);
}

ElidedLabel::ElidedLabel(QWidget *parent)
    : PlainTextLabel(parent)
{ }

QString ElidedLabel::beginning(qsizetype n) const
{
    const QString &t = text();
    if (n < t.size() && n > 0 && t.at(n - 1).isHighSurrogate())
        --n;
    return t.left(n);
}

QString ElidedLabel::shownText() const
{
    if (wordWrap()) {
        m_measured = text().size();
        return text();
    }
    const int width = contentsRect().width() - 2 * std::max(0, margin());
    // Every character that shows takes at least a pixel: a line holds no more than
    // the label is wide, so the rest of a long text never needs measuring.
    const qsizetype enough = std::max(2, width + 2);
    if (!isLong(enough)) {
        m_measured = text().size();
        return fontMetrics().elidedText(text(), Qt::ElideRight, width);
    }
    const QString part = beginning(enough) + kEllipsis;
    m_measured = part.size();
    return fontMetrics().elidedText(part, Qt::ElideRight, width);
}

QSize ElidedLabel::sizeHint() const
{
    if (!isLong(kHintCharacters)) {
        m_measured = text().size();
        return PlainTextLabel::sizeHint();
    }
    // A text this long is wider than any screen: the hint of its beginning says as much.
    const QString part = beginning(kHintCharacters);
    m_measured = part.size();
    const QMargins m = contentsMargins();
    const int extra = 2 * std::max(0, margin());
    return QSize(fontMetrics().horizontalAdvance(part) + m.left() + m.right() + extra,
                 fontMetrics().height() + m.top() + m.bottom() + extra);
}

QSize ElidedLabel::minimumSizeHint() const
{
    if (!isLong(kHintCharacters))
        return PlainTextLabel::minimumSizeHint();
    return sizeHint();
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
