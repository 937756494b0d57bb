#pragma once

#include <QAbstractButton>
#include <QColor>

// A button drawn as a ring: one circle around the middle of the button whose outer
// edge touches its sides (radius = width / 2 - circleWidth / 2), stroked circleWidth
// wide in circleColor, with the title drawn on top in the middle. New buttons have a
// 9-point red ring and a 12-point title.
class CircleButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CircleButton(QWidget *parent = nullptr);

    qreal circleWidth() const { return m_circleWidth; }
    void setCircleWidth(qreal width);
    QColor circleColor() const { return m_circleColor; }
    void setCircleColor(const QColor &color);

    // The title's colour (the button's normal state).
    QColor titleColor() const { return m_titleColor; }
    void setTitleColor(const QColor &color);

    // The circle that is stroked: its centre and radius in the button's coordinates.
    QPointF circleCentre() const;
    qreal circleRadius() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void awakeFromNib();

    qreal m_circleWidth = 9.0;
    QColor m_circleColor;
    QColor m_titleColor;
};
