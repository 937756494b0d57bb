#pragma once

#include <QColor>
#include <QWidget>

// A view that draws one dashed line along its top edge: 1 point wide, grey (white
// level 0.388) at alpha 0.3, 3 points drawn and 1 point left out.
class DashLine : public QWidget
{
    Q_OBJECT
public:
    explicit DashLine(QWidget *parent = nullptr);

    static QColor lineColor();

protected:
    void paintEvent(QPaintEvent *event) override;
};
