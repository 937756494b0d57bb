#pragma once

#include "platform/ui/PlainTextLabel.h"

#include <QColor>

// A plain-text label of the result rows: the system font at a pixel size, in a colour.
inline QLabel *makeCellLabel(QWidget *parent, int pixelSize, const QColor &colour, const QString &text = QString())
{
    auto *label = new PlainTextLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    return label;
}
