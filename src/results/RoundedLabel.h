#pragma once

#include "platform/ui/PlainTextLabel.h"

#include <QColor>

// A plain-text label drawn on a rounded rectangle: an optional fill and an optional
// 1-point border, corner radius 5 (the coloured chips and boxes of the result rows).
// Without text it is a plain rounded view.
class RoundedLabel : public PlainTextLabel
{
    Q_OBJECT
public:
    explicit RoundedLabel(QWidget *parent = nullptr);

    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color);
    QColor borderColor() const { return m_border; }
    void setBorderColor(const QColor &color);
    qreal cornerRadius() const { return m_radius; }
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill;
    QColor m_border;
    qreal m_radius = 5.0;
};
