#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

// A pie chart drawn as a ring: slices in order, clockwise from the rotation angle,
// around a hole, with a centre text. animate() grows the slices from nothing to
// their size over the given time.
class PieChartView : public QWidget
{
    Q_OBJECT
public:
    struct Slice
    {
        double value = 0;
        QColor color;
    };

    explicit PieChartView(QWidget *parent = nullptr);

    void setSlices(const QList<Slice> &slices);
    QList<Slice> slices() const { return m_slices; }

    // Radius of the hole as a fraction of the pie's radius.
    void setHoleRadiusPercent(qreal fraction);
    qreal holeRadiusPercent() const { return m_hole; }
    void setHoleColor(const QColor &color);
    // Degrees, clockwise from three o'clock: -90 starts at the top.
    void setRotationAngle(qreal degrees);
    qreal rotationAngle() const { return m_rotation; }

    // An absent text draws nothing.
    void setCenterText(const QString &text);
    QString centerText() const { return m_centerText; }
    void setCenterTextFont(const QFont &font);
    QFont centerTextFont() const { return m_centerFont; }
    void setCenterTextColor(const QColor &color);
    QColor centerTextColor() const { return m_centerColor; }

    void animate(int ms);
    // Growth of the slices, 0 to 1.
    qreal phase() const { return m_phase; }
    // Length in milliseconds of the grow animation last started.
    int animationDuration() const { return m_animation.duration(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Slice> m_slices;
    qreal m_hole = 0.5;
    QColor m_holeColor = Qt::transparent;
    qreal m_rotation = 270;
    QString m_centerText;
    QFont m_centerFont;
    QColor m_centerColor = Qt::black;
    qreal m_phase = 1.0;
    QVariantAnimation m_animation;
};
